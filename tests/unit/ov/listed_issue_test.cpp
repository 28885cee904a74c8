#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ov/decoding.hpp>
#include <ov/listed_issue.hpp>
#include <string>
#include <vector>

using nlohmann::ordered_json;
using namespace ov::models;

namespace {

Issue full_issue() {
    Issue issue;
    issue.idReadable = "ABC-12";
    issue.summary = "Crash \"quoted\" \\ tab\t and \xc3\xa9";
    issue.summary += std::string("\0 NUL", 5);
    issue.description = std::string(300, 'd');  // a length that takes two bytes to write
    issue.customFields = {
        {"State", ordered_json::parse(R"({"name":"Open","$type":"StateBundleElement"})")},
        {"Assignee", ordered_json::parse(R"({"login":"alice","fullName":"Alice Archer","$type":"User"})")},
        {"Estimation", nullptr},
        {"Story points", ordered_json::parse("3")},
        {"Ratio", ordered_json::parse("-2.5e-3")},
        {"Big", ordered_json::parse("18446744073709551615")},
        {"Negative", ordered_json::parse("-9223372036854775808")},
        {"Float one", ordered_json::parse("1.0")},
        {"", ordered_json::parse(R"(["nameless", true, false, null, {}, []])")},
        {"Nested", ordered_json::parse(R"({"z":{"b":[1,{"y":2,"x":3}]},"a":"\u0001"})")},
        {"Text", std::string(70'000, 't')},
    };
    issue.sprints = {
        Sprint{.id = "109-1", .name = "S1", .isCurrent = true, .start = 1, .finish = -1, .archived = false},
        Sprint{.id = "109-2",
               .name = "S2",
               .isCurrent = false,
               .start = std::numeric_limits<std::int64_t>::min(),
               .finish = std::numeric_limits<std::int64_t>::max(),
               .archived = true},
    };
    return issue;
}

}  // namespace

TEST(ListedIssue, KeepsEveryPartOfTheIssue) {
    Issue empty;
    empty.idReadable = "E-1";
    for (const Issue& issue : {full_issue(), empty}) {
        SCOPED_TRACE(issue.idReadable);
        const ListedIssue listed = listed_issue(issue);
        EXPECT_EQ(listed.idReadable(), issue.idReadable);
        EXPECT_EQ(listed.summary(), issue.summary);
        EXPECT_EQ(listed.description(), issue.description);
        EXPECT_EQ(listed.sprints(), issue.sprints);
        EXPECT_EQ(listed.sprint_count(), issue.sprints.size());
        const Issue back = to_issue(listed);
        EXPECT_EQ(back, issue);
        // The written forms agree to the byte, number kinds included.
        EXPECT_EQ(to_json_text(back), to_json_text(issue));
    }
}

TEST(ListedIssue, FieldsCarryNamesAndDisplayTexts) {
    const ListedIssue listed = listed_issue(full_issue());
    const std::vector<ListedField> fields = listed.fields();
    ASSERT_EQ(fields.size(), 11U);
    EXPECT_EQ(fields[0].name, "State");
    EXPECT_EQ(fields[0].display, "Open");
    EXPECT_EQ(fields[1].display, "Alice Archer");
    EXPECT_EQ(fields[2].display, "");
    EXPECT_EQ(fields[2].value, "null");
    EXPECT_EQ(fields[3].display, "3");
    EXPECT_EQ(fields[8].name, "");
    EXPECT_EQ(fields[9].value, R"({"z":{"b":[1,{"y":2,"x":3}]},"a":"\u0001"})");
    EXPECT_EQ(fields[10].display.size(), 70'000U);
    EXPECT_EQ(listed.display_of("Assignee"), "Alice Archer");
    EXPECT_EQ(listed.display_of("assignee"), std::nullopt);
    EXPECT_EQ(listed.sprint_names(", "), "S1, S2");
    EXPECT_EQ(listed_issue(Issue{.idReadable = "E-1"}).sprint_names(", "), "");
}

TEST(ListedIssue, FirstFieldOfANameGivesItsDisplay) {
    Issue issue;
    issue.idReadable = "A-1";
    issue.customFields = {{"State", nullptr}, {"State", "Fixed"}};
    EXPECT_EQ(listed_issue(issue).display_of("State"), "");
}

TEST(ListedIssue, DroppedValuesLeaveNamesDisplaysAndSprints) {
    const Issue issue = full_issue();
    ListedIssue listed = listed_issue(issue);
    const std::vector<ListedField> before = listed.fields();
    std::vector<std::string> displays;
    for (const ListedField& field : before) {
        displays.emplace_back(field.display);
    }
    drop_values(listed);
    const std::vector<ListedField> after = listed.fields();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i].name, issue.customFields[i].name);
        EXPECT_EQ(after[i].display, displays[i]);
        EXPECT_EQ(after[i].value, "");
        EXPECT_EQ(to_issue(listed).customFields[i].value, nullptr);
    }
    EXPECT_EQ(listed.summary(), issue.summary);
    EXPECT_EQ(listed.sprints(), issue.sprints);
}

TEST(ListedIssue, SprintsAreReplaced) {
    ListedIssue listed = listed_issue(full_issue());
    const std::vector<Sprint> one = {Sprint{.id = "1", .name = "Only"}};
    set_sprints(listed, one);
    EXPECT_EQ(listed.sprints(), one);
    EXPECT_EQ(listed.fields().size(), 11U);
    set_sprints(listed, {});
    EXPECT_EQ(listed.sprint_count(), 0U);
    EXPECT_EQ(listed.summary(), full_issue().summary);
}

TEST(ListedIssue, ReadsLikeAnIssue) {
    const std::vector<std::string> texts = {
        R"({"idReadable":"A-1","summary":"s","customFields":[{"name":"Type","value":{"name":"Bug"}}],"$type":"Issue"})",
        R"(["A-2","s","d",[{"name":"Type","value":null}]])",
        R"({"summary":"x"})",
        R"({"idReadable":"A-1","summary":"x","summary":"x"})",
        R"({"idReadable":"A-1","customFields":[{"value":1}]})",
        R"({"idReadable":"A-1","summary":null})",
        R"("A-1")",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const auto issue = from_json<Issue>(text);
        const auto listed = from_json<ListedIssue>(text);
        ASSERT_EQ(listed.has_value(), issue.has_value());
        if (issue) {
            EXPECT_EQ(to_issue(*listed), *issue);
        } else {
            EXPECT_EQ(listed.error().to_string(), issue.error().to_string());
        }
    }
}
