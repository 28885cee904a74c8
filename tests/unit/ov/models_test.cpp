/*
 * Checks how from_json decodes model records and how to_json_text writes them. Read errors must
 * give the serde-style message with the line and column where reading stopped. Unknown keys are
 * skipped, missing members take defaults, some fields accept null as empty, and records can be
 * read from either the object or the positional array form. Output is pretty-printed with
 * two-space indents and declaration order. FailureCase pairs a case name with a deferred read so
 * that reads of different record types can share one table.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ov/api/records.hpp>
#include <ov/decoding.hpp>
#include <ov/models.hpp>
#include <string>
#include <vector>

using nlohmann::ordered_json;
using namespace ov::models;

namespace {

// Read `text` as T and return the error text, or "ok".
template <class T>
std::string read_error(std::string_view text) {
    // A successful read gives "ok", so a case that should fail but reads shows up as a plain
    // mismatch.
    auto result = from_json<T>(text);
    return result ? std::string("ok") : result.error().to_string();
}

// read hides the target type so that one vector can hold cases for Issue, Sprint, User and the
// other records.
struct FailureCase {
    const char* name;
    std::function<std::string()> read;
    std::string expected;
};

// The text is captured by value, so the closure owns its copy after the argument goes away.
template <class T>
std::function<std::string()> reading(std::string text) {
    return [text] { return read_error<T>(text); };
}

}  // namespace

// The column is the last character consumed when the error is found. A missing field is reported
// at the object's closing brace, column 15 in the 15-character text. A duplicate key is reported
// at its closing quote before its value is read: in the second case the second "summary" spans
// columns 35 to 43.
TEST(Models, ReadFailuresCarryMessageAndPosition) {
    // The number cases show how a value's kind is decided. An exponent, minus zero, or a negative
    // below the int64 range is treated as floating point. A positive beyond the range stays an
    // integer with an "invalid value" message. An array with too few elements names the expected
    // count, while one element too many gives "trailing characters".
    const std::vector<FailureCase> cases = {
        {"issue without idReadable reports it at the end of the object", reading<Issue>(R"({"summary":"x"})"),
         "missing field `idReadable` at line 1 column 15"},
        {"summary given twice fails before its value",
         reading<Issue>(R"({"idReadable":"A-1","summary":"x","summary":"x"})"),
         "duplicate field `summary` at line 1 column 43"},
        {"null summary is a wrong type",
         reading<Issue>("{\n  \"idReadable\": \"A-1\",\n  \"summary\": null\n}"),
         "invalid type: null, expected a string at line 3 column 17"},
        {"null customFields is not a sequence", reading<Issue>(R"({"idReadable":"A-1","customFields":null})"),
         "invalid type: null, expected a sequence at line 1 column 39"},
        {"issue as a number", reading<Issue>("12"),
         "invalid type: integer `12`, expected struct Issue at line 1 column 2"},
        {"issue list with a bad second element",
         reading<std::vector<Issue>>(R"([{"idReadable":"A-1"},{"summary":"s"}])"),
         "missing field `idReadable` at line 1 column 37"},
        {"custom field without name", reading<CustomField>(R"({"value":1})"),
         "missing field `name` at line 1 column 11"},
        {"null sprint start", reading<Sprint>(R"({"id":"1","name":"S","start":null})"),
         "invalid type: null, expected i64 at line 1 column 33"},
        {"sprint start with a fraction", reading<Sprint>(R"({"id":"1","name":"S","start":1.5})"),
         "invalid type: floating point `1.5`, expected i64 at line 1 column 32"},
        {"sprint start with an exponent", reading<Sprint>(R"({"id":"1","name":"S","start":1e3})"),
         "invalid type: floating point `1000.0`, expected i64 at line 1 column 32"},
        {"sprint start as minus zero", reading<Sprint>(R"({"id":"1","name":"S","start":-0})"),
         "invalid type: floating point `-0.0`, expected i64 at line 1 column 31"},
        {"sprint start one above the i64 range",
         reading<Sprint>(R"({"id":"1","name":"S","start":9223372036854775808})"),
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 48"},
        {"sprint start far above the i64 range",
         reading<Sprint>(R"({"id":"1","name":"S","start":123456789012345678901234567890})"),
         "invalid value: integer `123456789012345678901234567890`, expected i64 at line 1 column 59"},
        {"sprint finish below the i64 range",
         reading<Sprint>(R"({"id":"1","name":"S","finish":-9223372036854775809})"),
         "invalid type: floating point `-9223372036854775808.0`, expected i64 at line 1 column 50"},
        {"sprint start as a string", reading<Sprint>(R"({"id":"1","name":"S","start":"5"})"),
         "invalid type: string \"5\", expected i64 at line 1 column 32"},
        {"sprint archived as a number", reading<Sprint>(R"({"id":"1","name":"S","archived":1})"),
         "invalid type: integer `1`, expected a boolean at line 1 column 33"},
        {"sprint lacking id and name names id first", reading<Sprint>("{}"),
         "missing field `id` at line 1 column 2"},
        {"sprint lacking name", reading<Sprint>(R"({"id":"1"})"), "missing field `name` at line 1 column 10"},
        {"sprint array of one string", reading<Sprint>(R"(["1"])"),
         "invalid length 1, expected struct Sprint with 6 elements at line 1 column 5"},
        {"empty sprint array", reading<Sprint>("[]"),
         "invalid length 0, expected struct Sprint with 6 elements at line 1 column 2"},
        {"sprint array of seven elements", reading<Sprint>(R"(["1","S",false,0,0,false,7])"),
         "trailing characters at line 1 column 26"},
        {"sprint array with a wrong element kind", reading<Sprint>(R"(["1","S","yes"])"),
         "invalid type: string \"yes\", expected a boolean at line 1 column 14"},
        {"link type with null localizedName", reading<IssueLinkType>(R"({"localizedName":null})"),
         "invalid type: null, expected a string at line 1 column 21"},
        {"author as a string", reading<Attachment>(R"({"id":"1","author":"bob"})"),
         "invalid type: string \"bob\", expected struct Author at line 1 column 24"},
        {"author as an array of a number", reading<Attachment>(R"({"id":"1","author":[1]})"),
         "invalid type: integer `1`, expected a string at line 1 column 21"},
        {"null author", reading<IssueComment>(R"({"id":"1","author":null})"),
         "invalid type: null, expected struct Author at line 1 column 23"},
        {"author as an object is reported at its brace", reading<WorkItem>(R"({"duration":{"minutes":{}}})"),
         "invalid type: map, expected i64 at line 1 column 24"},
        {"project leader of the wrong kind", reading<Project>(R"({"id":"1","shortName":"P","leader":"x"})"),
         "invalid type: string \"x\", expected struct User at line 1 column 38"},
        {"banned null", reading<User>(R"({"banned":null})"),
         "invalid type: null, expected a boolean at line 1 column 14"},
        {"number where a user text belongs", reading<User>(R"({"login":5})"),
         "invalid type: integer `5`, expected a string at line 1 column 10"},
        {"unknown key with a malformed value", reading<User>(R"({"x":[1,]})"),
         "trailing comma at line 1 column 9"},
        {"unknown key with a bad escape", reading<User>(R"({"x":"\q"})"),
         "invalid escape at line 1 column 8"},
        {"text after the record", reading<User>(R"({} {})"), "trailing characters at line 1 column 4"},
        {"empty body", reading<User>(""), "EOF while parsing a value at line 1 column 0"},
        {"truncated body", reading<Issue>(R"({"idReadable":"A-1")"),
         "EOF while parsing an object at line 1 column 19"},
        {"assigned issue without idReadable", reading<ov::api::AssignedIssue>(R"({"summary":"s"})"),
         "missing field `idReadable` at line 1 column 15"},
        {"assigned issue array form too short", reading<ov::api::AssignedIssue>("[]"),
         "invalid length 0, expected struct AssignedIssue with 2 elements at line 1 column 2"},
        {"work item date as text", reading<ov::api::WorkItemDateOnly>(R"({"date":"today"})"),
         "invalid type: string \"today\", expected i64 at line 1 column 15"},
        {"work item date record of the wrong kind", reading<ov::api::WorkItemDateOnly>("true"),
         "invalid type: boolean `true`, expected struct WorkItemDateOnly at line 1 column 4"},
        {"control character in a found text is escaped", reading<User>("{\"banned\":\"a\\n\\u0001\\\"\"}"),
         "invalid type: string \"a\\n\\u{1}\\\"\", expected a boolean at line 1 column 23"},
    };
    // Every case runs in one loop under its name, so all mismatches are reported together.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.read(), c.expected);
    }
}

// The unknown $type, updated and assignee keys are skipped along with their nested values, and a
// null description becomes empty. The written form always has the four base members but no sprints
// member when there are none.
TEST(Models, IssueKeepsOnlyItsFieldsAndDefaults) {
    auto issue = from_json<Issue>(R"({
        "$type": "Issue",
        "idReadable": "A-1",
        "updated": 1700000000000,
        "assignee": {"$type": "User", "login": "bob", "tags": [1, {"x": null}]},
        "description": null
    })");
    ASSERT_TRUE(issue) << issue.error().to_string();
    EXPECT_EQ(*issue, (Issue{.idReadable = "A-1"}));
    EXPECT_EQ(to_json_text(*issue),
              "{\n"
              "  \"idReadable\": \"A-1\",\n"
              "  \"summary\": \"\",\n"
              "  \"description\": \"\",\n"
              "  \"customFields\": []\n"
              "}");
}

TEST(Models, KeysMatchAfterUnescapingAndExactly) {
    // An escaped key names the same field; a key differing in case is unknown.
    auto issue = from_json<Issue>(R"({"\u0069dReadable":"A-1","Summary":"ignored","summary":"kept"})");
    ASSERT_TRUE(issue) << issue.error().to_string();
    EXPECT_EQ(issue->idReadable, "A-1");
    EXPECT_EQ(issue->summary, "kept");
    // The escaped key counts as "summary", so the plain key after it is a duplicate, reported at
    // its closing quote in column 48.
    EXPECT_EQ(read_error<Issue>(R"({"idReadable":"A-1","\u0073ummary":"a","summary":"b"})"),
              "duplicate field `summary` at line 1 column 48");
}

// In array form, elements map to members by position and later ones can be left off. A two-element
// Sprint keeps the default flags and zero times.
TEST(Models, RecordsReadFromBothForms) {
    auto sprint = from_json<Sprint>(R"(["7", "Sprint 7"])");
    ASSERT_TRUE(sprint) << sprint.error().to_string();
    EXPECT_EQ(*sprint, (Sprint{.id = "7", .name = "Sprint 7"}));

    // All six positions are given, with int64 extremes for start and finish, to check the full
    // range in array form.
    auto full = from_json<Sprint>(R"(["7","S",true,-9223372036854775808,9223372036854775807,true])");
    ASSERT_TRUE(full) << full.error().to_string();
    EXPECT_EQ(*full, (Sprint{.id = "7",
                             .name = "S",
                             .isCurrent = true,
                             .start = INT64_MIN,
                             .finish = INT64_MAX,
                             .archived = true}));

    // In object form members may come in any order, and times that are left out default to zero.
    auto no_times = from_json<Sprint>(R"({"name":"S","id":"7","isCurrent":true})");
    ASSERT_TRUE(no_times) << no_times.error().to_string();
    EXPECT_EQ(*no_times, (Sprint{.id = "7", .name = "S", .isCurrent = true}));

    // Nested records take the array form too.
    auto attachment = from_json<Attachment>(R"({"id":"1","author":["bob","Bob B"],"size":12})");
    ASSERT_TRUE(attachment) << attachment.error().to_string();
    EXPECT_EQ(attachment->author, (Author{.login = "bob", .fullName = "Bob B"}));
    EXPECT_EQ(attachment->size, 12);

    // An empty object gives a default User, and writing it still emits every member.
    auto user = from_json<User>("{}");
    ASSERT_TRUE(user);
    EXPECT_EQ(*user, User{});
    EXPECT_EQ(to_json_text(*user),
              "{\n  \"id\": \"\",\n  \"login\": \"\",\n  \"fullName\": \"\",\n  \"email\": \"\",\n  "
              "\"banned\": false\n}");

    auto date = from_json<ov::api::WorkItemDateOnly>("{}");
    ASSERT_TRUE(date);
    EXPECT_EQ(date->date, 0);
    // The list mixes both forms. The unknown "updated" key is skipped, and a one-element array
    // leaves the summary empty.
    auto assigned = from_json<std::vector<ov::api::AssignedIssue>>(
        R"([{"idReadable":"A-1","summary":"s","updated":5},["A-2"]])");
    ASSERT_TRUE(assigned) << assigned.error().to_string();
    EXPECT_EQ(*assigned, (std::vector<ov::api::AssignedIssue>{{"A-1", "s"}, {"A-2", ""}}));
}

// Null is read as empty for the Project texts and leader and for the User texts. A CustomField
// value keeps null as JSON null. Issue summary null fails in the failure table, while Issue
// description null is read as empty.
TEST(Models, NullRulesPerField) {
    auto project =
        from_json<Project>(R"({"id":"1","shortName":"P","name":null,"description":null,"leader":null})");
    ASSERT_TRUE(project) << project.error().to_string();
    EXPECT_EQ(*project, (Project{.id = "1", .shortName = "P"}));

    auto user = from_json<User>(R"({"id":null,"login":null,"fullName":null,"email":null})");
    ASSERT_TRUE(user) << user.error().to_string();
    EXPECT_EQ(*user, User{});

    auto field = from_json<CustomField>(R"({"name":"State","value":null})");
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->value.is_null());
    // Null-as-empty applies to null alone: other kinds still fail.
    EXPECT_EQ(read_error<Issue>(R"({"idReadable":"A-1","description":false})"),
              "invalid type: boolean `false`, expected a string at line 1 column 39");
}

// An absent leader is written as an explicit null, not left out.
TEST(Models, ProjectWritesAbsentLeaderAsNull) {
    auto project = from_json<Project>(R"({"id":"1","shortName":"P","name":null})");
    ASSERT_TRUE(project);
    EXPECT_EQ(to_json_text(*project),
              "{\n"
              "  \"id\": \"1\",\n"
              "  \"shortName\": \"P\",\n"
              "  \"name\": \"\",\n"
              "  \"description\": \"\",\n"
              "  \"archived\": false,\n"
              "  \"leader\": null\n"
              "}");
    // Once set, the leader is written as a nested object one indent level deeper.
    project->leader = User{.id = "u", .login = "bob", .banned = true};
    EXPECT_EQ(to_json_text(*project),
              "{\n"
              "  \"id\": \"1\",\n"
              "  \"shortName\": \"P\",\n"
              "  \"name\": \"\",\n"
              "  \"description\": \"\",\n"
              "  \"archived\": false,\n"
              "  \"leader\": {\n"
              "    \"id\": \"u\",\n"
              "    \"login\": \"bob\",\n"
              "    \"fullName\": \"\",\n"
              "    \"email\": \"\",\n"
              "    \"banned\": true\n"
              "  }\n"
              "}");
}

// Custom field values are written as given, keeping their key order, their $type keys and their
// number kinds. A missing value is written as null. Text escaping covers tab, quote, backslash and
// control characters, while é is written as raw UTF-8.
TEST(Models, IssueWritesSprintsOnlyWhenThereAreSome) {
    auto issue = from_json<Issue>(R"({
        "idReadable": "A-1",
        "summary": "Tab\there \"quoted\" back\\slash \u0001 é",
        "customFields": [
            {"name": "Priority", "value": {"$type": "EnumBundleElement", "name": "Major", "ordinal": 2}},
            {"name": "Assignee", "value": [{"login": "bob"}, {}], "$type": "SingleUserIssueCustomField"},
            {"name": "Estimation"},
            {"name": "Spent", "value": [1.5, -3, 18446744073709551615, true, []]}
        ]
    })");
    ASSERT_TRUE(issue) << issue.error().to_string();
    const std::string without_sprints =
        "{\n"
        "  \"idReadable\": \"A-1\",\n"
        "  \"summary\": \"Tab\\there \\\"quoted\\\" back\\\\slash \\u0001 é\",\n"
        "  \"description\": \"\",\n"
        "  \"customFields\": [\n"
        "    {\n"
        "      \"name\": \"Priority\",\n"
        "      \"value\": {\n"
        "        \"$type\": \"EnumBundleElement\",\n"
        "        \"name\": \"Major\",\n"
        "        \"ordinal\": 2\n"
        "      }\n"
        "    },\n"
        "    {\n"
        "      \"name\": \"Assignee\",\n"
        "      \"value\": [\n"
        "        {\n"
        "          \"login\": \"bob\"\n"
        "        },\n"
        "        {}\n"
        "      ]\n"
        "    },\n"
        "    {\n"
        "      \"name\": \"Estimation\",\n"
        "      \"value\": null\n"
        "    },\n"
        "    {\n"
        "      \"name\": \"Spent\",\n"
        "      \"value\": [\n"
        "        1.5,\n"
        "        -3,\n"
        "        18446744073709551615,\n"
        "        true,\n"
        "        []\n"
        "      ]\n"
        "    }\n"
        "  ]\n"
        "}";
    EXPECT_EQ(to_json_text(*issue), without_sprints);

    issue->sprints.push_back(Sprint{.id = "s1", .name = "One", .isCurrent = true, .start = 1, .finish = 2});
    const std::string sprints_member =
        ",\n"
        "  \"sprints\": [\n"
        "    {\n"
        "      \"id\": \"s1\",\n"
        "      \"name\": \"One\",\n"
        "      \"isCurrent\": true,\n"
        "      \"start\": 1,\n"
        "      \"finish\": 2,\n"
        "      \"archived\": false\n"
        "    }\n"
        "  ]\n"
        "}";
    // The substr cut removes the final newline and brace, two characters, so the sprints member
    // can be appended after a comma.
    EXPECT_EQ(to_json_text(*issue), without_sprints.substr(0, without_sprints.size() - 2) + sprints_member);

    // What is written reads back as the same record.
    auto again = from_json<Issue>(to_json_text(*issue));
    ASSERT_TRUE(again) << again.error().to_string();
    EXPECT_EQ(*again, *issue);
}

// Even when empty, the inspect report writes the comments, workItems, sprints, links and warnings
// members. The brace-initialised author is the login then the full name, and the duration is the
// minutes then the presentation, as the expected text shows.
TEST(Models, InspectReportNestsEveryRecord) {
    IssueInspect report{
        .issue = Issue{.idReadable = "A-1", .summary = "s"},
        .comments = {IssueComment{.id = "c", .created = 3, .text = "hi", .author = {"bob", "Bob"}}},
        .workItems = {WorkItem{.date = 4, .duration = {90, "1h 30m"}, .author = {"al", "Al"}, .text = "w"}},
        .links = {IssueLink{.linkType = {.name = "Relates", .directed = true},
                            .issues = {Issue{.idReadable = "A-2"}}}},
    };
    EXPECT_EQ(to_json_text(report),
              "{\n"
              "  \"issue\": {\n"
              "    \"idReadable\": \"A-1\",\n"
              "    \"summary\": \"s\",\n"
              "    \"description\": \"\",\n"
              "    \"customFields\": []\n"
              "  },\n"
              "  \"comments\": [\n"
              "    {\n"
              "      \"id\": \"c\",\n"
              "      \"created\": 3,\n"
              "      \"updated\": 0,\n"
              "      \"text\": \"hi\",\n"
              "      \"author\": {\n"
              "        \"login\": \"bob\",\n"
              "        \"fullName\": \"Bob\"\n"
              "      }\n"
              "    }\n"
              "  ],\n"
              "  \"workItems\": [\n"
              "    {\n"
              "      \"date\": 4,\n"
              "      \"duration\": {\n"
              "        \"minutes\": 90,\n"
              "        \"presentation\": \"1h 30m\"\n"
              "      },\n"
              "      \"author\": {\n"
              "        \"login\": \"al\",\n"
              "        \"fullName\": \"Al\"\n"
              "      },\n"
              "      \"text\": \"w\"\n"
              "    }\n"
              "  ],\n"
              "  \"sprints\": [],\n"
              "  \"links\": [\n"
              "    {\n"
              "      \"linkType\": {\n"
              "        \"name\": \"Relates\",\n"
              "        \"localizedName\": \"\",\n"
              "        \"sourceToTarget\": \"\",\n"
              "        \"targetToSource\": \"\",\n"
              "        \"directed\": true\n"
              "      },\n"
              "      \"issues\": [\n"
              "        {\n"
              "          \"idReadable\": \"A-2\",\n"
              "          \"summary\": \"\",\n"
              "          \"description\": \"\",\n"
              "          \"customFields\": []\n"
              "        }\n"
              "      ]\n"
              "    }\n"
              "  ],\n"
              "  \"warnings\": []\n"
              "}");
}

// A top-level vector writes as a pretty array, and an empty one writes as "[]" on one line.
TEST(Models, ListsAndRecordsWriteInsideLargerDocuments) {
    const std::vector<AgileBoard> boards = {{"1", "Main"}, {"2", "Side"}};
    EXPECT_EQ(to_json_text(boards),
              "[\n  {\n    \"id\": \"1\",\n    \"name\": \"Main\"\n  },\n"
              "  {\n    \"id\": \"2\",\n    \"name\": \"Side\"\n  }\n]");
    EXPECT_EQ(to_json_text(std::vector<WorkItemFull>{}), "[]");
    EXPECT_EQ(to_json_text(std::vector<std::string>{"a", "b\"c"}), "[\n  \"a\",\n  \"b\\\"c\"\n]");

    // Writer can build a document by hand. support::json::write places a list under the current
    // key at the matching indent. end_object must close what begin_object opened before text() is
    // read.
    Writer writer;
    writer.begin_object();
    writer.key("issue");
    writer.string("A-1");
    writer.key("states");
    support::json::write(writer, std::vector<BundleValue>{{"Open", "", false}});
    writer.end_object();
    EXPECT_EQ(writer.text(),
              "{\n  \"issue\": \"A-1\",\n  \"states\": [\n    {\n      \"name\": \"Open\",\n"
              "      \"description\": \"\",\n      \"isResolved\": false\n    }\n  ]\n}");
}

// to_json_value gives an ordered_json whose pretty form equals to_json_text. Its compact dump
// keeps declaration order and writes every member, including defaults.
TEST(Models, ValueFormsPrintLikeTheWrittenForms) {
    const User user{.id = "1", .login = "bob", .fullName = "Bob \"B\"", .email = "b@x", .banned = true};
    const Sprint sprint{.id = "s", .name = "S", .start = -5, .archived = true};
    const CustomField field{.name = "F", .value = ordered_json::parse(R"({"z":1,"a":[null,{"$type":"X"}]})")};
    EXPECT_EQ(support::json::pretty(to_json_value(user)), to_json_text(user));
    EXPECT_EQ(support::json::pretty(to_json_value(sprint)), to_json_text(sprint));
    EXPECT_EQ(support::json::pretty(to_json_value(field)), to_json_text(field));
    EXPECT_EQ(to_json_value(sprint).dump(),
              R"({"id":"s","name":"S","isCurrent":false,"start":-5,"finish":0,"archived":true})");
}

// Reading from an already parsed value gives no position, so line is 0 and the message has no "at
// line" part. The first error in member order wins. An array that is too long gets its own
// message, unlike the text reader's "trailing characters".
TEST(Models, BundleValueReadsFromParsedValues) {
    struct Case {
        const char* name;
        const char* value;
        std::string expected;  // the record as JSON text, or the error
    };
    const std::vector<Case> cases = {
        {"null name, resolved", R"({"name":null,"isResolved":true,"$type":"StateBundleElement"})",
         R"({"name":"","description":"","isResolved":true})"},
        {"array form", R"(["Open","Not yet done"])",
         R"({"name":"Open","description":"Not yet done","isResolved":false})"},
        {"null isResolved", R"({"name":"Open","isResolved":null})", "invalid type: null, expected a boolean"},
        {"a string", R"("Open")", "invalid type: string \"Open\", expected struct BundleValue"},
        {"numeric name", R"({"name":3})", "invalid type: integer `3`, expected a string"},
        {"errors in member order", R"({"isResolved":"no","name":3})",
         "invalid type: string \"no\", expected a boolean"},
        {"array too long", R"(["a","b",false,1])", "invalid length 4, expected fewer elements in array"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto value = BundleValue::deserialize(ordered_json::parse(c.value));
        if (value) {
            Writer writer;
            value->serialize(writer);
            // Reparsing and dumping compactly compares the written record without its indentation.
            EXPECT_EQ(ordered_json::parse(writer.text()).dump(), c.expected);
        } else {
            EXPECT_EQ(value.error().line, 0u);
            EXPECT_EQ(value.error().to_string(), c.expected);
        }
    }
}

// Reading into ordered_json keeps key order and number kinds. Non-negative integers are unsigned,
// negatives are signed, and 1.0 stays a float.
TEST(Models, UntypedBodiesKeepOrderAndNumberKinds) {
    auto value = from_json<ordered_json>(R"({"b":1,"a":-2,"c":1.0,"b":3})");
    ASSERT_TRUE(value) << value.error().to_string();
    // A repeated key keeps its first place and takes the last value, as in nlohmann.
    EXPECT_EQ(value->dump(), R"({"b":3,"a":-2,"c":1.0})");
    EXPECT_TRUE((*value)["b"].is_number_unsigned());
    EXPECT_TRUE((*value)["a"].is_number_integer());
    EXPECT_TRUE((*value)["c"].is_number_float());
}

// Me requires a non-null login exactly once. Its fullName is optional: null or missing gives
// nullopt, while an empty string is kept. A body that is not JSON fails at its first character.
TEST(Me, ReadsTheTokenCheckReply) {
    struct Case {
        const char* name;
        const char* body;
        std::string expected;  // "login|fullName", "login|-" when absent, or the error
    };
    const std::vector<Case> cases = {
        {"both keys", R"({"login":"bob","fullName":"Bob B","$type":"Me"})", "bob|Bob B"},
        {"null full name is absent", R"({"fullName":null,"login":"bob"})", "bob|-"},
        {"missing full name is absent", R"({"login":"bob"})", "bob|-"},
        {"empty full name is kept", R"({"login":"bob","fullName":""})", "bob|"},
        {"missing login", R"({"fullName":"Bob"})", "missing field `login` at line 1 column 18"},
        {"null login", R"({"login":null})", "invalid type: null, expected a string at line 1 column 13"},
        {"login twice", R"({"login":"a","login":"a"})", "duplicate field `login` at line 1 column 20"},
        {"reply of the wrong kind", R"("bob")",
         "invalid type: string \"bob\", expected struct Me at line 1 column 5"},
        {"an HTML page", "<html>", "expected value at line 1 column 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto me = from_json<Me>(c.body);
        if (!me) {
            EXPECT_EQ(me.error().to_string(), c.expected);
            continue;
        }
        // value_or("-") keeps an absent full name distinct from an empty one in the expected text.
        EXPECT_EQ(me->login + "|" + me->fullName.value_or("-"), c.expected);
    }
}
