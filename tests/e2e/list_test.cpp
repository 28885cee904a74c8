#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <support/skip.hpp>
#include <vector>

#include "tracker_session.hpp"

namespace {

using fake::Json;

// The default search text, percent-encoded: "#Unresolved for:me".
constexpr std::string_view k_default_query = "%23Unresolved%20for%3Ame";

std::string default_search(const std::string& paging) {
    return TrackerSession::search_target(std::string(k_default_query), paging);
}

// The default search in pages of 100 at each of `skips`.
std::vector<std::string> default_search_pages(const std::vector<std::string>& skips) {
    std::vector<std::string> targets;
    for (const std::string& skip : skips) {
        targets.push_back(default_search("&$top=100&$skip=" + skip));
    }
    return targets;
}

// The targets of the issue searches `t` received, in order.
std::vector<std::string> search_targets(const TrackerSession& t) {
    std::vector<std::string> targets;
    for (const auto& request : t.searches()) {
        targets.push_back(request.target);
    }
    return targets;
}

std::string last_line(const std::string& out) {
    const std::size_t end = out.ends_with('\n') ? out.size() - 1 : out.size();
    const std::size_t start = out.rfind('\n', end == 0 ? 0 : end - 1);
    return out.substr(start == std::string::npos ? 0 : start + 1,
                      end - (start == std::string::npos ? 0 : start + 1));
}

// The texts of column `column` of a rendered table's data rows (single-line cells).
std::vector<std::string> table_column(const std::string& out, std::size_t column) {
    std::vector<std::string> cells;
    bool header = true;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        end = end == std::string::npos ? out.size() : end;
        const std::string line = out.substr(start, end - start);
        start = end + 1;
        if (!line.starts_with("| ")) {
            continue;
        }
        if (std::exchange(header, false)) {
            continue;
        }
        std::size_t from = 0;
        for (std::size_t i = 0; i <= column; ++i) {
            from = line.find('|', from) + 1;
        }
        std::string cell = line.substr(from, line.find('|', from) - from);
        cell.erase(0, cell.find_first_not_of(' '));
        cell.erase(cell.find_last_not_of(' ') + 1);
        cells.push_back(cell);
    }
    return cells;
}

std::vector<std::string> json_ids(const std::string& out) {
    std::vector<std::string> ids;
    for (const auto& issue : Json::parse(out)) {
        ids.push_back(issue.at("idReadable").get<std::string>());
    }
    return ids;
}

Json issue_json(const std::string& id, const std::string& summary, Json fields = Json::array()) {
    return {
        {"idReadable", id}, {"summary", summary}, {"customFields", std::move(fields)}, {"$type", "Issue"}};
}

Json custom_field(const std::string& name, Json value) {
    return {{"name", name}, {"value", std::move(value)}};
}

Json person(const std::string& login, const std::string& full_name) {
    return {{"login", login}, {"fullName", full_name}, {"$type", "User"}};
}

TEST(ListPaging, FullPagesThenTheShorterPageEnds) {
    struct Case {
        std::size_t issues;
        std::vector<std::string> skips;
    };
    for (const Case& c : {Case{100, {"0", "100"}}, Case{200, {"0", "100", "200"}}}) {
        SCOPED_TRACE(c.issues);
        TrackerSession t(fake::generated_seed(c.issues));
        const auto result = t.run({"list"});
        ASSERT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(last_line(result.out), std::to_string(c.issues) + " issues");

        EXPECT_EQ(search_targets(t), default_search_pages(c.skips));
        // One sprint look-up per issue besides the pages.
        EXPECT_EQ(t.tracker.requests().size(), c.issues + c.skips.size());
    }
}

TEST(ListPaging, FailureOnALaterPagePrintsNothing) {
    TrackerSession t(fake::generated_seed(100));
    t.tracker.script("GET", "/api/issues",
                     {fake::pass_to_model(), fake::respond(404, R"({"error":"gone"})")});
    const auto result = t.run({"list"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Error: fetch issues\n\nCaused by:\n    HTTP 404 from " + t.tracker.base_url() +
                              default_search("&$top=100&$skip=100") + ": {\"error\":\"gone\"}\n");
}

TEST(ListCommand, TopAsksForOnePage) {
    struct Case {
        std::vector<std::string> args;
        std::string paging;
        std::string count;
    };
    const std::vector<Case> cases = {
        {{"--top", "10"}, "&$top=10", "3 issues"},
        {{"--skip", "20", "--top", "5"}, "&$top=5&$skip=20", "0 issues"},
        {{"--skip", "1", "--top", "+1"}, "&$top=1&$skip=1", "1 issue"},
        {{"--top", "0"}, "&$top=0", "0 issues"},
        // The hidden flag changes nothing: all pages is the default.
        {{"--all"}, "&$top=100&$skip=0", "3 issues"},
    };
    TrackerSession t(fake::generated_seed(3));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paging);
        t.tracker.clear_requests();
        std::vector<std::string> args = {"list"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto result = t.run(args);
        ASSERT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(last_line(result.out), c.count);
        const auto searches = t.searches();
        ASSERT_EQ(searches.size(), 1U);
        EXPECT_EQ(searches[0].target, default_search(c.paging));
    }
}

// Without --top, --skip is where the pages start: every one of them is read
// from there, not the tracker's default page of 42.
TEST(ListCommand, SkipWithoutTopReadsEveryPageFromThere) {
    struct Case {
        std::size_t issues;
        std::string skip;
        std::vector<std::string> pages;  // the $skip of each search sent
        std::string first;               // the first issue listed
        std::string count;
    };
    const std::vector<Case> cases = {
        {250, "10", {"10", "110", "210"}, "GEN-11", "240 issues"},
        {210, "10", {"10", "110", "210"}, "GEN-11", "200 issues"},
        {50, "49", {"49"}, "GEN-50", "1 issue"},
        {50, "50", {"50"}, "", "0 issues"},
        {50, "0", {"0"}, "GEN-1", "50 issues"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.issues) + " issues, --skip " + c.skip);
        TrackerSession t(fake::generated_seed(c.issues));
        const auto result = t.run({"list", "--skip", c.skip});
        ASSERT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(last_line(result.out), c.count);
        const std::vector<std::string> ids = table_column(result.out, 1);
        EXPECT_EQ(ids.empty() ? "" : ids.front(), c.first);

        EXPECT_EQ(search_targets(t), default_search_pages(c.pages));
    }
}

TEST(ListCommand, QueryFromTheOptionsOrTheTrimmedQuery) {
    struct Case {
        std::vector<std::string> args;
        std::string query;
    };
    const std::vector<Case> cases = {
        {{}, "#Unresolved for:me"},
        {{"--query", "  "}, "#Unresolved for:me"},
        {{"-q", "", "--include-resolved"}, "for:me"},
        {{"--query", " \tproject: GEN #Unresolved \n"}, "project: GEN #Unresolved"},
        {{"--sprint", "GEN 2"}, "#Unresolved for:me Board GEN Board: {GEN 2}"},
        {{"--assignee", "unassigned", "--type", "Bug", "--include-resolved"},
         "assignee: unassigned Type: Bug"},
        {{"--assignee", "bob"}, "#Unresolved for: bob"},
    };
    // The configured default sprint is not a filter of `list`.
    TrackerSession t(fake::minimal_seed(), {.extra_lines = "board_name: GEN Board\ndefault_sprint: GEN 1\n"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        t.tracker.clear_requests();
        std::vector<std::string> args = {"-vv", "list"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto result = t.run(args);
        ASSERT_EQ(result.exit_code, 0) << result.err;
        const auto searches = t.searches();
        ASSERT_EQ(searches.size(), 1U);
        EXPECT_EQ(searches[0].param("query"), c.query);
        EXPECT_NE(TrackerSession::without_timestamps(result.err)
                      .find("DEBUG ov::commands::list: issue query query=" + c.query + "\n"),
                  std::string::npos)
            << result.err;
    }
}

// The search grammar takes a value with spaces only in braces; without them
// "Problem" would become a free word of its own and nothing would match.
TEST(ListCommand, TypeOfOneOrSeveralWords) {
    Json seed = fake::minimal_seed();
    for (Json& field : seed["projects"][0]["fields"]) {
        if (field["name"] == "Type") {
            field["values"].push_back({{"name", "Usability Problem"}});
        }
    }
    for (const auto& [id, type] : std::vector<std::pair<std::string, std::string>>{
             {"GEN-1", "Bug"}, {"GEN-2", "Usability Problem"}, {"GEN-3", "Feature"}}) {
        seed["issues"].push_back(
            {{"idReadable", id},
             {"summary", "A " + type},
             {"fields", {{"Type", type}, {"State", "Open"}, {"Assignee", fake::k_login}}}});
    }
    struct Case {
        std::string type;
        std::string query;
        std::vector<std::string> found;
    };
    const std::vector<Case> cases = {
        {"Bug", "#Unresolved for:me Type: Bug", {"GEN-1"}},
        {"Usability Problem", "#Unresolved for:me Type: {Usability Problem}", {"GEN-2"}},
    };
    TrackerSession t(seed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        t.tracker.clear_requests();
        const auto result = t.run({"list", "--type", c.type, "--json"});
        ASSERT_EQ(result.exit_code, 0) << result.err;
        std::vector<std::string> found;
        for (const Json& issue : Json::parse(result.out)) {
            found.push_back(issue["idReadable"]);
        }
        EXPECT_EQ(found, c.found);
        const auto searches = t.searches();
        ASSERT_EQ(searches.size(), 1U);
        EXPECT_EQ(searches[0].param("query"), c.query);
    }
}

TEST(ListCommand, SprintNeedsABoardAndNothingIsSent) {
    for (const std::string board_line : {"", "board_name: '  '\n"}) {
        SCOPED_TRACE(board_line);
        TrackerSession t(fake::minimal_seed(), {.extra_lines = board_line});
        const auto result = t.run({"list", "--sprint", "5"});
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "Error: sprint filter requires a board: run `ov config set board <name>`\n");
        EXPECT_TRUE(t.tracker.requests().empty());
    }
}

TEST(ListCommand, UrlAndTokenRequiredBeforeAnyOtherCheck) {
    TrackerSession t(fake::minimal_seed());
    const std::vector<std::string> configs = {
        "url: " + t.tracker.base_url() + "\n",
        "url: " + t.tracker.base_url() + "\ntoken: ''\nboard_name: GEN Board\n",
        "token: " + std::string(fake::k_token) + "\n",
    };
    const std::vector<std::vector<std::string>> commands = {
        {"list"}, {"list", "--sprint", "5"}, {"list", "--json", "--top", "1"}, {"search", "foo"}};
    for (const std::string& config : configs) {
        t.write_config(config);
        for (const auto& args : commands) {
            SCOPED_TRACE(config + args.at(args.size() - 1));
            const auto result = t.run(args);
            EXPECT_EQ(result.exit_code, 1);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, "Error: url and token must be set; run 'ov auth login --base-url <url>'\n");
        }
    }
    EXPECT_TRUE(t.tracker.requests().empty());
}

TEST(ListCommand, FetchFailuresCarryTheirContext) {
    struct Case {
        std::vector<std::string> args;
        std::string context;
        std::string paging;
    };
    const std::vector<Case> cases = {
        {{"list"}, "fetch issues", "&$top=100&$skip=0"},
        {{"list", "--skip", "3"}, "fetch issues", "&$top=100&$skip=3"},
        {{"list", "--skip", "3", "--top", "5"}, "fetch issues page", "&$top=5&$skip=3"},
    };
    TrackerSession t(fake::minimal_seed());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.context);
        t.tracker.script("GET", "/api/issues", {fake::respond(400, "bad query")});
        const auto result = t.run(c.args);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "Error: " + c.context + "\n\nCaused by:\n    HTTP 400 from " +
                                  t.tracker.base_url() + default_search(c.paging) + ": bad query\n");
    }
}

TEST(ListOrdering, ByProjectAndNumberUnlessGroupByNone) {
    const std::vector<std::string> tracker_order = {"ABC-10", "ABC-9", "AB-1",  "abc-1",
                                                    "ABC-2",  "XYZ",   "ABC-x7"};
    const std::vector<std::string> sorted = {"AB-1", "ABC-x7", "ABC-2", "ABC-9", "ABC-10", "XYZ", "abc-1"};
    struct Case {
        std::vector<std::string> args;
        bool json;
        std::vector<std::string> ids;
    };
    const std::vector<Case> cases = {
        {{"list"}, false, sorted},
        {{"list", "--group-by", "project", "--json"}, true, sorted},
        {{"list", "--group-by", "none"}, false, tracker_order},
        {{"list", "--json", "--group-by", "none"}, true, tracker_order},
    };
    TrackerSession t(fake::minimal_seed());
    Json issues = Json::array();
    for (const std::string& id : tracker_order) {
        issues.push_back(issue_json(id, "about " + id));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        t.serve(issues);
        const auto result = t.run(c.args);
        ASSERT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(c.json ? json_ids(result.out) : table_column(result.out, 1), c.ids);
        if (!c.json) {
            EXPECT_EQ(table_column(result.out, 0),
                      (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7"}));
        }
    }
    EXPECT_EQ(t.tracker.pending_scripts(), 0U);
}

TEST(ListTable, CellsOfEveryColumn) {
    TrackerSession t(fake::minimal_seed());
    t.serve(Json::array({
                issue_json("ABC-1", "Fix login",
                           {custom_field("Type", {{"name", "Bug"}}),
                            custom_field("State", {{"name", "In Progress"}}),
                            custom_field("Estimation", {{"presentation", "1d 2h"}, {"minutes", 480}}),
                            custom_field("Spent time", {{"presentation", "30m"}}),
                            custom_field("Assignee", person("alice", "Alice Archer"))}),
                issue_json("ABC-2", "Tidy up",
                           {custom_field("State", nullptr), custom_field("Assignee", nullptr),
                            custom_field("Assignee(s)", Json::array({person("bob", "Bob Builder")}))}),
                issue_json("ABC-3", "Write docs"),
            }),
            {{"ABC-1", {"S1", "S2"}}});
    const auto result = t.run({"list"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(
        result.out,
        "+---+-------+------+-------------+------------+------------+--------+--------------+------------+\n"
        "| # | ID    | Type | Status      | Estimation | Spent Time | Sprint | Assignee     | Title      |\n"
        "+===============================================================================================+\n"
        "| 1 | ABC-1 | Bug  | In Progress | 1d 2h      | 30m        | S1, S2 | Alice Archer | Fix login  |\n"
        "|---+-------+------+-------------+------------+------------+--------+--------------+------------|\n"
        "| 2 | ABC-2 | N/A  | N/A         | N/A        | N/A        | N/A    | unassigned   | Tidy up    |\n"
        "|---+-------+------+-------------+------------+------------+--------+--------------+------------|\n"
        "| 3 | ABC-3 | N/A  | N/A         | N/A        | N/A        | N/A    | unassigned   | Write docs |\n"
        "+---+-------+------+-------------+------------+------------+--------+--------------+------------+\n"
        "3 issues\n");
}

TEST(ListTable, CountLine) {
    const std::string header_only =
        "+---+----+------+--------+------------+------------+--------+----------+-------+\n"
        "| # | ID | Type | Status | Estimation | Spent Time | Sprint | Assignee | Title |\n"
        "+==============================================================================+\n"
        "+---+----+------+--------+------------+------------+--------+----------+-------+\n";
    struct Case {
        std::size_t issues;
        std::vector<std::string> args;
        std::optional<std::string> out;
        std::string last;
    };
    const std::vector<Case> cases = {
        {0, {"list"}, header_only + "0 issues\n", "0 issues"},
        {0, {"list", "--json"}, "[]\n", "[]"},
        {1, {"list"}, std::nullopt, "1 issue"},
        {2, {"list"}, std::nullopt, "2 issues"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        TrackerSession t(fake::generated_seed(c.issues));
        const auto result = t.run(c.args);
        ASSERT_EQ(result.exit_code, 0) << result.err;
        if (c.out) {
            EXPECT_EQ(result.out, *c.out);
        }
        EXPECT_EQ(last_line(result.out), c.last);
        EXPECT_EQ(t.searches().size(), 1U);
    }
}

TEST(ListJson, FlattenedIssues) {
    TrackerSession t(fake::minimal_seed());
    const Json issues = Json::array({
        issue_json("ABC-1", "Real summary",
                   {custom_field("Priority", {{"name", "Major"}, {"$type", "EnumBundleElement"}}),
                    custom_field("summary", "not the summary"), custom_field("idReadable", "not the id"),
                    custom_field("", "nameless"), custom_field("sprints", "not the sprints"),
                    custom_field("Assignee", person("alice", "Alice Archer")),
                    custom_field("Priority", {{"name", "Minor"}}), custom_field("Estimation", nullptr)}),
        issue_json("ABC-2", "Plain"),
    });
    const std::map<std::string, std::vector<std::string>> sprints = {{"ABC-1", {"GEN 2"}}};
    const std::string abc1_head = R"(  {
    "idReadable": "ABC-1",
    "summary": "Real summary",
    "Priority": "Minor",
    "Assignee": "Alice Archer",
    "Estimation": "",
    "sprints": [
      {
        "id": "109-1",
        "name": "GEN 2",
        "isCurrent": false,
        "start": 0,
        "finish": 0,
        "archived": false
      }
    ])";
    const std::string abc2_head = R"(  {
    "idReadable": "ABC-2",
    "summary": "Plain",
    "sprints": [])";

    t.serve(issues, sprints);
    const auto plain = t.run({"list", "--json"});
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    EXPECT_EQ(plain.out, "[\n" + abc1_head + "\n  },\n" + abc2_head + "\n  }\n]\n");

    // --custom-fields changes nothing in the table.
    t.serve(issues, sprints);
    const auto table = t.run({"list", "--custom-fields"});
    t.serve(issues, sprints);
    const auto table_plain = t.run({"list"});
    EXPECT_EQ(table.out, table_plain.out);

    t.serve(issues, sprints);
    const auto with_fields = t.run({"list", "--json", "--custom-fields"});
    ASSERT_EQ(with_fields.exit_code, 0) << with_fields.err;
    const Json parsed = Json::parse(with_fields.out);
    ASSERT_EQ(parsed.size(), 2U);
    EXPECT_EQ(with_fields.out.substr(0, 2 + abc1_head.size() + 2), "[\n" + abc1_head + ",\n");
    // The raw fields come last, exactly as the tracker sent them, "$type" of a value included.
    Json raw = Json::array();
    for (const auto& f : issues[0]["customFields"]) {
        raw.push_back(f);
    }
    EXPECT_EQ((--parsed[0].end()).key(), "customFields");
    EXPECT_EQ(parsed[0]["customFields"], raw);
    EXPECT_EQ(parsed[1]["customFields"], Json::array());
}

// The sprints of `list --json` and `search --json` are the tracker's
// records, not their names alone: which one is current (what a filter such
// as jq's `select(.sprints[].isCurrent)` picks), their dates, whether they
// are archived.
TEST(ListJson, SprintsAsTheTrackerHasThem) {
    Json seed = fake::generated_seed(3);
    seed["boards"][0]["sprints"] = Json::parse(R"([
        {"id": "109-1", "name": "Done", "start": 1714521600000, "finish": 1715731200000, "archived": true},
        {"id": "109-2", "name": "Now", "start": 1715731200000, "finish": 1716940800000, "isCurrent": true}])");
    seed["issues"][0]["sprints"] = {"Now"};
    seed["issues"][1]["sprints"] = {"Done", "Now"};
    const Json done = {{"id", "109-1"},          {"name", "Done"},          {"isCurrent", false},
                       {"start", 1714521600000}, {"finish", 1715731200000}, {"archived", true}};
    const Json now = {{"id", "109-2"},          {"name", "Now"},           {"isCurrent", true},
                      {"start", 1715731200000}, {"finish", 1716940800000}, {"archived", false}};
    const std::vector<Json> expected = {Json::array({now}), Json::array({done, now}), Json::array()};
    TrackerSession t(seed);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list", "--json"},
          std::vector<std::string>{"search", "--json", "#Unresolved"}}) {
        SCOPED_TRACE(args[0]);
        const auto result = t.run(args);
        ASSERT_EQ(result.exit_code, 0) << result.err;
        const Json parsed = Json::parse(result.out, nullptr, false);
        ASSERT_TRUE(parsed.is_array()) << result.out;
        ASSERT_EQ(parsed.size(), expected.size()) << result.out;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // search leaves out the sprints of an issue that has none.
            EXPECT_EQ(parsed[i].value("sprints", Json::array()).dump(), expected[i].dump()) << i;
        }
    }
}

// Log lines go to standard error: standard output holds only the table or
// a JSON document that parses, at the default verbosity and with -v.
TEST(ListSprints, FailedLookUpIsLoggedOnStandardErrorAndTolerated) {
    TrackerSession t(fake::minimal_seed());
    const std::string warning =
        " WARN ov::ov::api: could not fetch sprints for issue; continuing issue=ABC-1 error=HTTP 404 from " +
        t.tracker.base_url() +
        "/api/issues/ABC-1/sprints?fields=id,name,isCurrent,start,finish,archived&$top=100&$skip=0: "
        "{\"error\":\"no sprints\"}\n";
    const std::string info =
        " INFO ov::ov::api: fetched issue page skip=0 page_size=100 page_len=2\n"
        " INFO ov::ov::api: issue search complete total=2\n";
    const std::string table =
        "+---+-------+------+--------+------------+------------+--------+------------+--------+\n"
        "| # | ID    | Type | Status | Estimation | Spent Time | Sprint | Assignee   | Title  |\n"
        "+====================================================================================+\n"
        "| 1 | ABC-1 | N/A  | N/A    | N/A        | N/A        | N/A    | unassigned | First  |\n"
        "|---+-------+------+--------+------------+------------+--------+------------+--------|\n"
        "| 2 | ABC-2 | N/A  | N/A    | N/A        | N/A        | S1     | unassigned | Second |\n"
        "+---+-------+------+--------+------------+------------+--------+------------+--------+\n"
        "2 issues\n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
        std::string out;  // empty: standard output must parse as the JSON of both issues
    };
    const std::vector<Case> cases = {
        {"table", {"list"}, warning, table},
        {"json", {"list", "--json"}, warning, ""},
        {"json with -v", {"-v", "list", "--json"}, warning + info, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.tracker.script("GET", "/api/issues",
                         {fake::respond_json(200, Json::array({issue_json("ABC-1", "First"),
                                                               issue_json("ABC-2", "Second")}))});
        t.tracker.script("GET", "/api/issues/ABC-1/sprints",
                         {fake::respond(404, R"({"error":"no sprints"})")});
        t.tracker.script("GET", "/api/issues/ABC-2/sprints",
                         {fake::respond_json(200, Json::array({{{"id", "109-1"}, {"name", "S1"}}}))});
        const auto result = t.run(c.args);
        ASSERT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(TrackerSession::without_timestamps(result.err), c.err);
        if (!c.out.empty()) {
            EXPECT_EQ(result.out, c.out);
            continue;
        }
        const Json parsed = Json::parse(result.out, nullptr, false);
        ASSERT_TRUE(parsed.is_array()) << result.out;
        ASSERT_EQ(parsed.size(), 2U);
        EXPECT_EQ(parsed[0]["idReadable"], "ABC-1");
        EXPECT_EQ(parsed[0]["sprints"], Json::array());
        EXPECT_EQ(parsed[1]["sprints"][0]["name"], "S1");
    }
}

TEST(ListTerminal, TableFittedToTheWindow) {
    OV_LINUX_RUN_ONLY("the width of a pseudo-terminal, which is no Windows console");
    TrackerSession t(fake::minimal_seed());
    const Json issues =
        Json::array({issue_json("ABC-1", "Crash when saving a draft with supercalifragilisticexpialidocious"),
                     issue_json("ABC-2", "Short")});
    const std::string wide_rule =
        "+---+-------+------+--------+------------+------------+--------+------------+"
        "-------------------------------------------------------------------+\n";
    struct Case {
        std::uint16_t columns;
        std::string out;
    };
    const std::vector<Case> cases = {
        {100,
         "+---+-------+------+--------+------------+------------+--------+------------+----------------------"
         "+\n"
         "| # | ID    | Type | Status | Estimation | Spent Time | Sprint | Assignee   | Title                "
         "|\n"
         "+=================================================================================================="
         "+\n"
         "| 1 | ABC-1 | N/A  | N/A    | N/A        | N/A        | N/A    | unassigned | Crash when saving a  "
         "|\n"
         "|   |       |      |        |            |            |        |            | draft with           "
         "|\n"
         "|   |       |      |        |            |            |        |            | supercalifragilistic "
         "|\n"
         "|   |       |      |        |            |            |        |            | expialidocious       "
         "|\n"
         "|---+-------+------+--------+------------+------------+--------+------------+----------------------"
         "|\n"
         "| 2 | ABC-2 | N/A  | N/A    | N/A        | N/A        | N/A    | unassigned | Short                "
         "|\n"
         "+---+-------+------+--------+------------+------------+--------+------------+----------------------"
         "+\n"
         "2 issues\n"},
        // Wide enough: nothing wraps.
        {145, wide_rule +
                  "| # | ID    | Type | Status | Estimation | Spent Time | Sprint | Assignee   | Title"
                  "                                                             |\n"
                  "+=============================================================================="
                  "=================================================================+\n"
                  "| 1 | ABC-1 | N/A  | N/A    | N/A        | N/A        | N/A    | unassigned | "
                  "Crash when saving a draft with supercalifragilisticexpialidocious |\n"
                  "|---+-------+------+--------+------------+------------+--------+------------+"
                  "-------------------------------------------------------------------|\n"
                  "| 2 | ABC-2 | N/A  | N/A    | N/A        | N/A        | N/A    | unassigned | Short"
                  "                                                             |\n" +
                  wide_rule + "2 issues\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        t.serve(issues);
        const auto result = t.run({"list"}, {.terminal = test_support::Terminal{.columns = c.columns}});
        ASSERT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.out, c.out);
    }
}

// `ov list | head -n 1`: once head has gone, the next write ends ov by
// SIGPIPE, without a report, and the shell sees status 141. The table is
// far larger than a pipe holds, so ov is still writing when head leaves.
TEST(ListPipe, ReaderThatStopsAfterTheFirstLineEndsTheProgramQuietly) {
    TrackerSession t(fake::minimal_seed());
    Json issues = Json::array();
    for (int n = 1; n <= 8; ++n) {
        issues.push_back(issue_json("ABC-" + std::to_string(n), std::string(40'000, 'a' + n)));
    }
    t.serve(issues);
    const auto whole = t.run({"list"});
    ASSERT_EQ(whole.exit_code, 0) << whole.err;
    ASSERT_GT(whole.out.size(), 512'000U);
    const std::string first_line = whole.out.substr(0, whole.out.find('\n') + 1);

    t.serve(issues);
    const auto piped = test_support::run_process(
        "/bin/sh",
        {"-c", "{ \"$0\" \"$@\"; echo \"status $?\" >&2; } | head -n 1", test_support::ov_binary().string(),
         "--config", t.config_file().string(), "list"},
        {.home = t.home.path()});
    EXPECT_EQ(piped.exit_code, 0) << piped.err;
    EXPECT_EQ(piped.out, first_line);
    EXPECT_EQ(piped.err, "status 141\n");
}

}  // namespace

TEST(ListJson, OutputLongerThanOnePieceIsOneWholeDocument) {
    // Long enough that the array goes out in several pieces.
    constexpr std::size_t k_issues = 600;
    TrackerSession t(fake::generated_seed(k_issues));
    std::vector<std::string> ids;
    for (std::size_t n = 1; n <= k_issues; ++n) {
        ids.push_back("GEN-" + std::to_string(n));
    }
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list", "--json"}, {"list", "--json", "--custom-fields"}}) {
        SCOPED_TRACE(args.back());
        const auto result = t.run(args);
        ASSERT_EQ(result.exit_code, 0) << result.err;
        EXPECT_GT(result.out.size(), 2 * 64 * 1024U);
        const Json parsed = Json::parse(result.out);
        // Nothing lost or repeated at the seams: the text is the document's own layout.
        EXPECT_EQ(result.out, parsed.dump(2) + "\n");
        EXPECT_EQ(json_ids(result.out), ids);
        EXPECT_EQ(parsed.back().contains("customFields"), args.back() == "--custom-fields");
    }
}
