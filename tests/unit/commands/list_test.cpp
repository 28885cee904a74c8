#include <gtest/gtest.h>

#include <commands/list.hpp>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <ov/issue_models.hpp>
#include <ov/listed_issue.hpp>
#include <ov/output.hpp>
#include <string>
#include <support/json/writer.hpp>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;
using ov::models::CustomField;
using ov::models::Issue;
using ov::models::ListedIssue;
using ov::models::Sprint;

Issue issue(std::string id, std::vector<CustomField> fields = {},
            std::vector<std::string> sprint_names = {}) {
    Issue made;
    made.summary = "summary of " + id;
    made.idReadable = std::move(id);
    made.customFields = std::move(fields);
    for (auto& name : sprint_names) {
        made.sprints.push_back(Sprint{.id = "109-" + name, .name = name});
    }
    return made;
}

Json person(const std::string& login, const std::string& full_name) {
    return Json{{"login", login}, {"fullName", full_name}};
}

std::vector<ListedIssue> listed(const std::vector<Issue>& issues) {
    std::vector<ListedIssue> out;
    for (const Issue& i : issues) {
        out.push_back(ov::output::listed_issue(i, ov::models::FieldValues::keep));
    }
    return out;
}

std::vector<std::string> ids(const std::vector<ListedIssue>& issues) {
    std::vector<std::string> out;
    for (const ListedIssue& i : issues) {
        out.push_back(std::string(i.idReadable()));
    }
    return out;
}

// The flattened issues as one JSON array, read back as a value.
Json flattened(const std::vector<Issue>& issues, bool include_custom_fields) {
    support::json::Writer writer;
    writer.begin_array();
    for (const ListedIssue& issue : listed(issues)) {
        commands::list::write_flattened_issue(writer, issue, include_custom_fields);
    }
    writer.end_array();
    return Json::parse(writer.take());
}

TEST(IssueIdKey, SplitsAtTheLastDash) {
    struct Case {
        std::string id;
        std::string prefix;
        std::uint64_t number;
    };
    const std::vector<Case> cases = {
        {"ABC-123", "ABC", 123},
        {"XYZ", "XYZ", 0},
        {"ABC-", "ABC", 0},
        {"ABC-x7", "ABC", 0},
        {"ABC-7x", "ABC", 0},
        {"ABC-+7", "ABC", 7},
        {"ABC-+", "ABC", 0},
        {"ABC--5", "ABC-", 5},
        {"A-B-12", "A-B", 12},
        {"-5", "", 5},
        {"ABC-007", "ABC", 7},
        {"ABC- 7", "ABC", 0},
        {"ABC-1 ", "ABC", 0},
        {"ABC-\xd9\xa3", "ABC", 0},  // ARABIC-INDIC DIGIT THREE is not an ASCII digit
        {"ABC-18446744073709551615", "ABC", UINT64_MAX},
        {"ABC-18446744073709551616", "ABC", 0},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(commands::list::project_prefix(c.id), c.prefix);
        EXPECT_EQ(commands::list::issue_number(c.id), c.number);
    }
}

TEST(ApplyGrouping, OrdersByPrefixBytesThenNumber) {
    std::vector<ListedIssue> issues = listed({issue("ABC-10"), issue("ABC-9"), issue("AB-1"), issue("abc-1"),
                                              issue("XYZ"), issue("ABC-2"), issue("ABC-x7"), issue("ABC-1")});
    commands::list::apply_grouping(issues, cli::ListGroupBy::project);
    EXPECT_EQ(ids(issues), (std::vector<std::string>{"AB-1", "ABC-x7", "ABC-1", "ABC-2", "ABC-9", "ABC-10",
                                                     "XYZ", "abc-1"}));
}

TEST(ApplyGrouping, EqualKeysKeepTheTrackersOrder) {
    // ABC-07, ABC-7 and ABC-+7 share prefix and number; ABC-x and ABC share number 0 with different prefixes.
    std::vector<ListedIssue> issues = listed(
        {issue("ABC-7"), issue("ABC-1"), issue("ABC-07"), issue("ABC-+7"), issue("ABC-x"), issue("ABC-y")});
    commands::list::apply_grouping(issues, cli::ListGroupBy::project);
    EXPECT_EQ(ids(issues),
              (std::vector<std::string>{"ABC-x", "ABC-y", "ABC-1", "ABC-7", "ABC-07", "ABC-+7"}));
}

TEST(ApplyGrouping, NoneKeepsTheTrackersOrder) {
    std::vector<ListedIssue> issues = listed({issue("ABC-10"), issue("ABC-9"), issue("AB-1")});
    commands::list::apply_grouping(issues, cli::ListGroupBy::none);
    EXPECT_EQ(ids(issues), (std::vector<std::string>{"ABC-10", "ABC-9", "AB-1"}));
}

TEST(IssuesTable, CellsOfEachColumn) {
    struct Case {
        std::string name;
        Issue issue;
        // Type, Status, Estimation, Spent Time, Sprint, Assignee
        std::vector<std::string> cells;
    };
    const std::vector<Case> cases = {
        {"every field set",
         issue("ABC-1",
               {{"Type", Json{{"name", "Bug"}}},
                {"State", Json{{"name", "In Progress"}}},
                {"Estimation", Json{{"presentation", "1d 2h"}, {"minutes", 480}}},
                {"Spent time", Json{{"presentation", "30m"}}},
                {"Assignee", person("alice", "Alice Archer")}},
               {"S1", "S2"}),
         {"Bug", "In Progress", "1d 2h", "30m", "S1, S2", "Alice Archer"}},
        {"no fields, no sprints", issue("ABC-2"), {"N/A", "N/A", "N/A", "N/A", "N/A", "unassigned"}},
        {"empty display texts",
         issue("ABC-3", {{"Type", Json{{"name", ""}}},
                         {"State", nullptr},
                         {"Estimation", ""},
                         {"Spent time", Json::array()},
                         {"Assignee", Json{{"fullName", ""}, {"name", ""}}}}),
         // The empty array's display text is "[]", which is not empty.
         {"N/A", "N/A", "N/A", "[]", "N/A", "unassigned"}},
        {"names compared case-sensitively",
         issue("ABC-4", {{"type", "Bug"}, {"Spent Time", "1h"}, {"state", "Open"}, {"assignee", "alice"}}),
         {"N/A", "N/A", "N/A", "N/A", "N/A", "unassigned"}},
        {"first field of a name decides",
         issue("ABC-5", {{"State", "Open"}, {"State", "Fixed"}, {"Type", nullptr}, {"Type", "Bug"}}),
         {"N/A", "Open", "N/A", "N/A", "N/A", "unassigned"}},
        {"a null Assignee hides Assignee(s)",
         issue("ABC-6", {{"Assignee", nullptr}, {"Assignee(s)", person("bob", "Bob Builder")}}),
         {"N/A", "N/A", "N/A", "N/A", "N/A", "unassigned"}},
        {"Assignee(s) when there is no Assignee",
         issue("ABC-7", {{"Assignee(s)", Json::array({person("bob", "Bob Builder"), person("c", "Carol")})}}),
         {"N/A", "N/A", "N/A", "N/A", "N/A", "Bob Builder, Carol"}},
        {"one sprint",
         issue("ABC-8", {}, {"Sprint 2"}),
         {"N/A", "N/A", "N/A", "N/A", "Sprint 2", "unassigned"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto table = commands::list::issues_table(listed({c.issue}));
        ASSERT_EQ(table.rows.size(), 1U);
        std::vector<std::string> expected = {"1", c.issue.idReadable};
        expected.insert(expected.end(), c.cells.begin(), c.cells.end());
        expected.push_back(c.issue.summary);
        EXPECT_EQ(table.rows[0], expected);
    }
}

TEST(IssuesTable, HeaderAndRowNumbers) {
    Issue long_title = issue("ABC-2");
    long_title.summary = "  kept\nas is  ";
    const auto table = commands::list::issues_table(listed({issue("ABC-1"), long_title}));
    EXPECT_EQ(table.header, (std::vector<std::string>{"#", "ID", "Type", "Status", "Estimation", "Spent Time",
                                                      "Sprint", "Assignee", "Title"}));
    ASSERT_EQ(table.rows.size(), 2U);
    EXPECT_EQ(table.rows[0][0], "1");
    EXPECT_EQ(table.rows[1][0], "2");
    EXPECT_EQ(table.rows[1][8], "  kept\nas is  ");
    EXPECT_TRUE(commands::list::issues_table({}).rows.empty());
}

TEST(CountLine, SingularOnlyForOne) {
    EXPECT_EQ(commands::list::count_line(0), "0 issues");
    EXPECT_EQ(commands::list::count_line(1), "1 issue");
    EXPECT_EQ(commands::list::count_line(2), "2 issues");
    EXPECT_EQ(commands::list::count_line(11), "11 issues");
}

class FlattenIssues : public ::testing::Test {
  protected:
    Issue tricky = issue("ABC-1",
                         {
                             {"Priority", Json{{"name", "Major"}}},
                             {"summary", "field summary"},
                             {"idReadable", "field id"},
                             {"sprints", "field sprints"},
                             {"customFields", "field customFields"},
                             {"", "nameless"},
                             {"Assignee", person("alice", "Alice Archer")},
                             {"Estimation", nullptr},
                             {"Priority", Json{{"name", "Minor"}}},
                             {"Story points", 3},
                         },
                         {"S1"});
};

TEST_F(FlattenIssues, KeysAndValues) {
    const Json flat = flattened({tricky}, false);
    ASSERT_EQ(flat.size(), 1U);
    const Json expected = Json::parse(R"({
        "idReadable": "ABC-1",
        "summary": "summary of ABC-1",
        "Priority": "Minor",
        "Assignee": "Alice Archer",
        "Estimation": "",
        "Story points": "3",
        "sprints": [{"id": "109-S1", "name": "S1", "isCurrent": false, "start": 0, "finish": 0, "archived": false}]
    })");
    EXPECT_EQ(flat[0].dump(), expected.dump());
}

TEST_F(FlattenIssues, CustomFieldsLastAndUnflattened) {
    const Json flat = flattened({tricky, issue("ABC-2")}, true);
    ASSERT_EQ(flat.size(), 2U);
    ASSERT_TRUE(flat[0].contains("customFields"));
    EXPECT_EQ(flat[0].items().begin().key(), "idReadable");
    EXPECT_EQ((--flat[0].end()).key(), "customFields");
    const Json& fields = flat[0]["customFields"];
    ASSERT_EQ(fields.size(), tricky.customFields.size());
    EXPECT_EQ(fields[5].dump(), R"({"name":"","value":"nameless"})");
    EXPECT_EQ(fields[8].dump(), R"({"name":"Priority","value":{"name":"Minor"}})");
    EXPECT_EQ(flat[1].dump(),
              R"({"idReadable":"ABC-2","summary":"summary of ABC-2","sprints":[],"customFields":[]})");
}

TEST_F(FlattenIssues, KeepsTheListsOrder) {
    const Json flat = flattened({issue("B-2"), issue("A-1")}, false);
    ASSERT_EQ(flat.size(), 2U);
    EXPECT_EQ(flat[0]["idReadable"], "B-2");
    EXPECT_EQ(flat[1]["idReadable"], "A-1");
    EXPECT_TRUE(flattened({}, true).empty());
}

}  // namespace
