/*
 * Checks that ov::output::listed_issue turns an Issue into a ListedIssue whose accessors give back
 * the same id, summary, description, custom fields and sprints. It also checks that to_issue
 * rebuilds an equal Issue whose JSON text matches byte for byte. full_issue packs awkward strings
 * and numbers into one issue, and read_issues decodes issues from both the object and the array
 * form. Further tests cover dropping field values, replacing sprints in a copy, and views from
 * accessors that stay valid after the ListedIssue moves.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ov/decoding.hpp>
#include <ov/listed_issue.hpp>
#include <ov/output.hpp>
#include <string>
#include <vector>

using nlohmann::ordered_json;
using namespace ov::models;

namespace {

// The summary holds quotes, a backslash, a tab, non-ASCII bytes and an embedded NUL. The five-byte
// std::string constructor is needed to append the NUL, because a plain literal would stop at it.
// Field values cover null, the uint64 maximum, the int64 minimum, a float written as 1.0, an empty
// field name, nested objects whose key order must be kept, and a 70,000-character text.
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
    // Sprint start and finish use the int64 extremes, so times must survive at both ends of the
    // range.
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

// FieldValues::keep is the default, so tests only pass drop where they mean it.
ListedIssue listed_issue(const Issue& issue, FieldValues values = FieldValues::keep) {
    return ov::output::listed_issue(issue, values);
}

// Issues as a search answer may hold them, read as Issue.
std::vector<Issue> read_issues() {
    // The first text has an unknown $type key. The second is the positional array form (id,
    // summary, description, fields) with a null value. The third has no summary and a field with
    // an empty name.
    const std::vector<std::string> texts = {
        R"({"idReadable":"A-1","summary":"s","customFields":[{"name":"Type","value":{"name":"Bug"}}],"$type":"Issue"})",
        R"(["A-2","s","d",[{"name":"Type","value":null}]])",
        R"({"idReadable":"A-1","customFields":[{"name":"","value":1}]})",
    };
    std::vector<Issue> issues;
    for (const std::string& text : texts) {
        auto issue = from_json<Issue>(text);
        // EXPECT rather than ASSERT is used because gtest's ASSERT macros can only appear in
        // functions returning void.
        EXPECT_TRUE(issue.has_value()) << text;
        if (issue) {
            issues.push_back(std::move(*issue));
        }
    }
    return issues;
}

}  // namespace

// The round trip must hold for a fully populated issue, an issue with only an id, a default Issue,
// and issues decoded from JSON text.
TEST(ListedIssue, KeepsEveryPartOfTheIssue) {
    Issue empty;
    empty.idReadable = "E-1";
    std::vector<Issue> issues = {full_issue(), empty, Issue{}};
    for (Issue& issue : read_issues()) {
        issues.push_back(std::move(issue));
    }
    for (const Issue& issue : issues) {
        // The trace prints the whole issue as JSON, so a failure shows which input broke.
        SCOPED_TRACE(to_json_text(issue));
        const ListedIssue listed = listed_issue(issue);
        EXPECT_EQ(listed.idReadable(), issue.idReadable);
        EXPECT_EQ(listed.summary(), issue.summary);
        EXPECT_EQ(listed.description(), issue.description);
        EXPECT_EQ(listed.field_count(), issue.customFields.size());
        EXPECT_EQ(listed.sprints(), issue.sprints);
        EXPECT_EQ(listed.sprint_count(), issue.sprints.size());
        // to_issue inverts listed_issue. Both equality and the written text are compared, so a
        // number that changed kind, such as 1.0 turning into 1, would be caught.
        const Issue back = to_issue(listed);
        EXPECT_EQ(back, issue);
        // The written forms agree to the byte, number kinds included.
        EXPECT_EQ(to_json_text(back), to_json_text(issue));
    }
}

// A default-constructed ListedIssue behaves as an empty issue. Looking up a name that is absent,
// even the empty name, gives nullopt, and sprint_names over no sprints gives an empty string.
TEST(ListedIssue, EmptyIssueHasNothing) {
    const ListedIssue empty;
    EXPECT_EQ(empty.idReadable(), "");
    EXPECT_EQ(empty.summary(), "");
    EXPECT_EQ(empty.field_count(), 0U);
    EXPECT_EQ(empty.display_of(""), std::nullopt);
    EXPECT_EQ(empty.sprint_count(), 0U);
    EXPECT_EQ(empty.sprint_names(", "), "");
    EXPECT_EQ(to_issue(empty), Issue{});
}

// fields() keeps the order of customFields. The display text takes the bundle's name or the user's
// full name, and it is empty for null. The value is compact JSON text, so null reads "null" and
// nested keys keep their original order.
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
    // field(i) must agree with the element at the same index of fields().
    for (std::size_t i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(i);
        const ListedField one = listed.field(i);
        EXPECT_EQ(one.name, fields[i].name);
        EXPECT_EQ(one.display, fields[i].display);
        EXPECT_EQ(one.value, fields[i].value);
    }
    EXPECT_EQ(listed.display_of("Assignee"), "Alice Archer");
    // Name lookup is exact, so a difference in case finds nothing.
    EXPECT_EQ(listed.display_of("assignee"), std::nullopt);
    EXPECT_EQ(listed.sprint_names(", "), "S1, S2");
    EXPECT_EQ(listed_issue(Issue{.idReadable = "E-1"}).sprint_names(", "), "");
}

// With two fields of the same name, display_of uses the first one. Its null value gives an empty
// display, not the second field's text.
TEST(ListedIssue, FirstFieldOfANameGivesItsDisplay) {
    Issue issue;
    issue.idReadable = "A-1";
    issue.customFields = {{"State", nullptr}, {"State", "Fixed"}};
    EXPECT_EQ(listed_issue(issue).display_of("State"), "");
}

// With FieldValues::drop, every value becomes nullopt and to_issue writes null in its place.
// Names, display texts, the summary and the sprints stay the same.
TEST(ListedIssue, ValuesNotKeptLeaveNamesDisplaysAndSprints) {
    const Issue issue = full_issue();
    const ListedIssue kept = listed_issue(issue, FieldValues::keep);
    const ListedIssue dropped = listed_issue(issue, FieldValues::drop);
    const std::vector<ListedField> before = kept.fields();
    const std::vector<ListedField> after = dropped.fields();
    ASSERT_EQ(after.size(), before.size());
    const Issue back = to_issue(dropped);
    for (std::size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i].name, issue.customFields[i].name);
        EXPECT_EQ(after[i].display, before[i].display);
        EXPECT_NE(before[i].value, std::nullopt);
        EXPECT_EQ(after[i].value, std::nullopt);
        EXPECT_EQ(back.customFields[i].value, nullptr);
    }
    EXPECT_EQ(dropped.summary(), issue.summary);
    EXPECT_EQ(dropped.sprints(), issue.sprints);
}

// with_sprints returns a new ListedIssue with only the sprints swapped. Passing an empty list
// clears them, and the source object is not changed.
TEST(ListedIssue, SprintsAreReplacedInACopy) {
    const ListedIssue listed = listed_issue(full_issue());
    const std::vector<Sprint> one = {Sprint{.id = "1", .name = "Only"}};
    const ListedIssue replaced = with_sprints(listed, one);
    EXPECT_EQ(replaced.sprints(), one);
    EXPECT_EQ(replaced.fields().size(), 11U);
    EXPECT_EQ(replaced.summary(), full_issue().summary);
    EXPECT_EQ(with_sprints(replaced, {}).sprint_count(), 0U);
    // The issue it came from is left as it was.
    EXPECT_EQ(listed.sprints(), full_issue().sprints);
    EXPECT_EQ(to_issue(listed), full_issue());
}

// What an accessor returned still reads the same after the issue was moved,
// swapped or copied with new sprints: short texts too, which a small string would
// keep inside the object itself.
TEST(ListedIssue, ViewsOutliveMovesAndReplacedSprints) {
    // The first issue holds a short id and a short field. A small-string buffer would keep texts
    // this short inside the object, so views into it would dangle after a move.
    std::vector<ListedIssue> issues;
    issues.push_back(listed_issue(Issue{.idReadable = "A-1", .customFields = {{"T", "x"}}}));
    const std::string_view id = issues[0].idReadable();
    const ListedField field = issues[0].field(0);
    // The loop starts at 2, so the issues get ids A-2 through A-39 at indexes 1 through 38.
    for (int i = 2; i < 40; ++i) {
        // Each growth of the vector moves the issues it holds.
        issues.push_back(listed_issue(Issue{.idReadable = "A-" + std::to_string(i)}));
    }
    // After the swap, index 0 holds A-2 and index 1 holds the original A-1 issue.
    std::swap(issues[0], issues[1]);
    // Making a sprint-replaced copy from the moved A-1 issue must not disturb views taken earlier.
    const ListedIssue replaced = with_sprints(issues[1], std::vector<Sprint>{Sprint{.id = "1", .name = "S"}});
    EXPECT_EQ(id, "A-1");
    EXPECT_EQ(field.name, "T");
    EXPECT_EQ(field.display, "x");
    EXPECT_EQ(field.value, "\"x\"");
    // This confirms that the swap happened, so the earlier checks really ran against a moved
    // object.
    EXPECT_EQ(issues[0].idReadable(), "A-2");
}
