#include <gtest/gtest.h>

#include <limits>

#include "tracker_session.hpp"

namespace {

// 2023-11-14 22:13:20 UTC, and one hour.
constexpr std::int64_t k_t0 = 1700000000000;
constexpr std::int64_t k_hour = 3600000;

const std::string k_issue_fields =
    "?fields=idReadable,summary,description,customFields(name,value(login,fullName,presentation,name,minutes)"
    ")";
// The sections are collections, each read from its first page on.
const std::string k_first_page = "&$top=100&$skip=0";
const std::string k_comment_fields =
    "/comments?fields=id,created,updated,text,author(login,fullName)" + k_first_page;
const std::string k_work_fields =
    "/timeTracking/workItems?fields=id,date,duration(minutes,presentation),author(login,fullName),text" +
    k_first_page;
const std::string k_sprint_fields = "/sprints?fields=id,name,isCurrent,start,finish,archived" + k_first_page;
const std::string k_link_fields =
    "/links?fields=linkType(name,localizedName,sourceToTarget,targetToSource,directed),issues(idReadable,"
    "summary)" +
    k_first_page;

// The five requests of one inspection of `id`, in order.
std::vector<std::string> inspect_requests(const std::string& id) {
    std::vector<std::string> out;
    for (const std::string& rest :
         {k_issue_fields, k_comment_fields, k_work_fields, k_sprint_fields, k_link_fields}) {
        out.push_back("GET /api/issues/" + id + rest);
    }
    return out;
}

// GEN-1 with every section filled through the tracker's own model.
fake::Json model_seed() {
    fake::Json seed = fake::minimal_seed();
    seed["users"].push_back({{"id", "1-2"}, {"login", "bob"}, {"fullName", ""}});
    seed["issues"] = fake::Json::parse(R"([
      {"idReadable": "GEN-1", "summary": "Crash on start", "description": "first line\r\nsecond line\n",
       "fields": {"State": "Open", "Type": "Bug", "Assignee": "alice", "Estimation": 90},
       "sprints": [{"board": "GEN Board", "sprint": "GEN 1"}, {"board": "GEN Board", "sprint": "GEN 2"}],
       "links": [{"type": "Depend", "target": "GEN-2"}]},
      {"idReadable": "GEN-2", "summary": "Load the settings"}
    ])");
    fake::Json& comments = seed["issues"][0]["comments"];
    for (int i = 1; i <= 7; ++i) {
        comments.push_back({{"text", "comment  " + std::to_string(i) + "\n  spread\tout"},
                            {"author", i == 7 ? "bob" : "alice"},
                            {"created", k_t0 + i * k_hour}});
    }
    seed["issues"][0]["workItems"] = fake::Json::array({
        {{"minutes", 30}, {"date", k_t0}, {"text", "looked"}, {"author", "alice"}},
        {{"minutes", 150}, {"date", k_t0 + 24 * k_hour}, {"text", "fixed"}, {"author", "bob"}},
    });
    return seed;
}

TEST(IssueInspect, ReportsEverySectionOfTheIssue) {
    TrackerSession session(model_seed());
    const std::string report =
        "GEN-1: Crash on start\n"
        "\n"
        "Description:\n"
        "  first line\n"
        "  second line\n"
        "\n"
        "Fields:\n"
        "  Type:        Bug\n"
        "  State:       Open\n"
        "  Priority:    N/A\n"
        "  Assignee:    Alice Archer\n"
        "  Estimation:  1h 30m\n"
        "  Spent time:  3h\n"
        "\n"
        "Sprints:\n"
        "  - GEN 1\n"
        "  - GEN 2 [current]\n"
        "\n"
        "Recent comments:\n"
        "  - 2023-11-15 01:13 Alice Archer: comment 3 spread out\n"
        "  - 2023-11-15 02:13 Alice Archer: comment 4 spread out\n"
        "  - 2023-11-15 03:13 Alice Archer: comment 5 spread out\n"
        "  - 2023-11-15 04:13 Alice Archer: comment 6 spread out\n"
        "  - 2023-11-15 05:13 bob: comment 7 spread out\n"
        "\n"
        "Recent work items:\n"
        "  - 2023-11-14 22:13 30m Alice Archer: looked\n"
        "  - 2023-11-15 22:13 2h 30m bob: fixed\n"
        "\n"
        "Links:\n"
        "  - Depend: GEN-2 Load the settings\n";
    const ChangeCase cases[] = {
        {"text", {"issue", "inspect", "GEN-1"}, 0, report, "", inspect_requests("GEN-1")},
        {"quiet and dry-run change nothing",
         {"-q", "--dry-run", "issue", "inspect", "GEN-1"},
         0,
         report,
         "",
         inspect_requests("GEN-1")},
    };
    for (const ChangeCase& c : cases) {
        expect_change(session, c);
    }
}

// Answers for one inspection of X-1, each section as given.
struct Answers {
    fake::Json issue;
    fake::Json comments = fake::Json::array();
    fake::Json work_items = fake::Json::array();
    fake::Json sprints = fake::Json::array();
    fake::Json links = fake::Json::array();
};

void serve(TrackerSession& session, const Answers& answers) {
    const std::string base = "/api/issues/X-1";
    session.tracker.script("GET", base, {fake::respond_json(200, answers.issue)});
    session.tracker.script("GET", base + "/comments", {fake::respond_json(200, answers.comments)});
    session.tracker.script("GET", base + "/timeTracking/workItems",
                           {fake::respond_json(200, answers.work_items)});
    session.tracker.script("GET", base + "/sprints", {fake::respond_json(200, answers.sprints)});
    session.tracker.script("GET", base + "/links", {fake::respond_json(200, answers.links)});
}

fake::Json issue(const std::string& description, fake::Json fields = fake::Json::array()) {
    return {
        {"idReadable", "X-1"}, {"summary", "Sum"}, {"description", description}, {"customFields", fields}};
}

fake::Json field(const std::string& name, fake::Json value) { return {{"name", name}, {"value", value}}; }

const std::string k_no_fields =
    "  Type:        N/A\n  State:       N/A\n  Priority:    N/A\n  Assignee:    N/A\n  Estimation:  N/A\n"
    "  Spent time:  N/A\n";

// The report of X-1 "Sum" with the given section bodies ("  (none)\n" when empty).
std::string report(const std::string& description, const std::string& fields = k_no_fields,
                   const std::string& comments = "", const std::string& work = "",
                   const std::string& links = "", const std::string& sprints = "") {
    auto body = [](const std::string& lines) { return lines.empty() ? std::string("  (none)\n") : lines; };
    return "X-1: Sum\n\nDescription:\n" + body(description) + "\nFields:\n" + fields + "\nSprints:\n" +
           body(sprints) + "\nRecent comments:\n" + body(comments) + "\nRecent work items:\n" + body(work) +
           "\nLinks:\n" + body(links);
}

fake::Json link(const std::string& name, const std::string& localized, const std::string& target_to_source,
                fake::Json issues) {
    return {
        {"linkType", {{"name", name}, {"localizedName", localized}, {"targetToSource", target_to_source}}},
        {"issues", issues}};
}

TEST(IssueInspect, EdgeCasesOfEachSection) {
    TrackerSession session(fake::minimal_seed());
    const fake::Json other = fake::Json::array({{{"idReadable", "X-2"}, {"summary", "Other"}}});
    const std::string long_text(300, 'w');
    struct Case {
        const char* name;
        Answers answers;
        std::string text;
    };
    const Case cases[] = {
        {"empty description, no fields", {issue("")}, report("")},
        {"a lone line feed is one empty line", {issue("\n")}, report("  \n")},
        {"CRLF breaks, the final one starts no line", {issue("a\r\nb\r\n")}, report("  a\n  b\n")},
        {"a blank line inside is kept", {issue("a\n\nb")}, report("  a\n  \n  b\n")},
        {"Assignee(s) stands in for Assignee; a null Type and a blank Priority",
         {issue("d", {field("Type", nullptr), field("Priority", "  "),
                      field("Assignee(s)", {{"fullName", "Carol"}})})},
         report("  d\n",
                "  Type:        N/A\n  State:       N/A\n  Priority:      \n  Assignee:    Carol\n"
                "  Estimation:  N/A\n  Spent time:  N/A\n")},
        {"Assignee wins over Assignee(s) even when it comes later",
         {issue("d",
                {field("Assignee(s)", {{"fullName", "Carol"}}), field("Assignee", {{"fullName", "Dave"}})})},
         report("  d\n",
                "  Type:        N/A\n  State:       N/A\n  Priority:    N/A\n  Assignee:    Dave\n"
                "  Estimation:  N/A\n  Spent time:  N/A\n")},
        {"an author without names, a long multi-line comment",
         {issue(""), fake::Json::array({{{"id", "4-1"},
                                         {"created", k_t0},
                                         {"text", "line one\n\n  " + long_text},
                                         {"author", {{"login", ""}}}}})},
         report("", k_no_fields,
                "  - 2023-11-14 22:13 unknown: line one " + std::string(168, 'w') + "...\n")},
        {"work items: presentation, else minutes, else nothing",
         {issue(""), fake::Json::array(),
          fake::Json::array({
              {{"date", k_t0},
               {"duration", {{"presentation", "1d"}, {"minutes", 480}}},
               {"author", {{"login", "a"}}},
               {"text", "p"}},
              {{"date", k_t0}, {"duration", {{"minutes", 90}}}, {"author", {{"login", "a"}}}, {"text", "m"}},
              {{"date", k_t0}, {"duration", {{"minutes", 0}}}, {"author", {{"login", "a"}}}, {"text", "n"}},
          })},
         report(
             "", k_no_fields, "",
             "  - 2023-11-14 22:13 1d a: p\n  - 2023-11-14 22:13 1h 30m a: m\n  - 2023-11-14 22:13  a: n\n")},
        // Its seconds do not fit in 64 bits: clamped to the most that do, as in `work list`.
        {"work items: a count of minutes past the range of seconds",
         {issue(""), fake::Json::array(),
          fake::Json::array({{{"date", k_t0},
                              {"duration", {{"minutes", std::numeric_limits<std::int64_t>::max()}}},
                              {"author", {{"login", "a"}}},
                              {"text", "m"}}})},
         report("", k_no_fields, "", "  - 2023-11-14 22:13 854015929338405d 1h a: m\n")},
        {"link labels: localized name, name, target-to-source, linked",
         {issue(""), fake::Json::array(), fake::Json::array(), fake::Json::array(),
          fake::Json::array({link("Depend", "Abhängig", "is required for", other),
                             link("Relates", "", "x", other), link("", "", "is duplicated by", other),
                             link("", "", "", other)})},
         report("", k_no_fields, "", "",
                "  - Abhängig: X-2 Other\n  - Relates: X-2 Other\n  - is duplicated by: X-2 Other\n"
                "  - linked: X-2 Other\n")},
        {"links without issues print no line",
         {issue(""), fake::Json::array(), fake::Json::array(), fake::Json::array(),
          fake::Json::array({link("Depend", "", "", fake::Json::array())})},
         report("")},
    };
    for (const Case& c : cases) {
        serve(session, c.answers);
        expect_change(session, {c.name, {"issue", "inspect", "X-1"}, 0, c.text, "", inspect_requests("X-1")});
    }
}

TEST(IssueInspect, KeepsOnlyTheLastFiveCommentsInTheirOrder) {
    TrackerSession session(fake::minimal_seed());
    Answers answers{issue("")};
    std::string lines;
    for (int i = 1; i <= 7; ++i) {
        answers.comments.push_back({{"id", "4-" + std::to_string(i)},
                                    {"created", k_t0},
                                    {"text", std::to_string(i)},
                                    {"author", {{"login", "a"}}}});
        answers.work_items.push_back({{"date", k_t0},
                                      {"duration", {{"presentation", "1m"}}},
                                      {"author", {{"login", "a"}}},
                                      {"text", std::to_string(i)}});
    }
    serve(session, answers);
    const std::string comments =
        "  - 2023-11-14 22:13 a: 3\n  - 2023-11-14 22:13 a: 4\n  - 2023-11-14 22:13 a: 5\n"
        "  - 2023-11-14 22:13 a: 6\n  - 2023-11-14 22:13 a: 7\n";
    const std::string work =
        "  - 2023-11-14 22:13 1m a: 3\n  - 2023-11-14 22:13 1m a: 4\n  - 2023-11-14 22:13 1m a: 5\n"
        "  - 2023-11-14 22:13 1m a: 6\n  - 2023-11-14 22:13 1m a: 7\n";
    expect_change(session, {"seven of each",
                            {"issue", "inspect", "X-1"},
                            0,
                            report("", k_no_fields, comments, work),
                            "",
                            inspect_requests("X-1")});
}

TEST(IssueInspect, AFailedSectionIsAWarningAndTheCommandStillSucceeds) {
    TrackerSession session(fake::minimal_seed());
    const std::string base = "/api/issues/X-1";
    const std::string links_url = session.tracker.base_url() + base + k_link_fields;
    auto serve_failing_links = [&] {
        session.tracker.script("GET", base, {fake::respond_json(200, issue("d"))});
        session.tracker.script("GET", base + "/comments", {fake::respond_json(200, fake::Json::array())});
        session.tracker.script("GET", base + "/timeTracking/workItems",
                               {fake::respond_json(200, fake::Json::array())});
        session.tracker.script(
            "GET", base + "/sprints",
            {fake::respond_json(200,
                                fake::Json::array({{{"id", "109-1"}, {"name", "S"}, {"isCurrent", true}}}))});
        session.tracker.script("GET", base + "/links", {fake::respond(403, "no links for you")});
    };
    serve_failing_links();
    expect_change(session, {"text",
                            {"issue", "inspect", "X-1"},
                            0,
                            report("  d\n", k_no_fields, "", "", "", "  - S [current]\n") +
                                "\nWarnings:\n  - links: HTTP 403 from " + links_url + ": no links for you\n",
                            "",
                            inspect_requests("X-1")});
    serve_failing_links();
    expect_change(session,
                  {"json, quiet",
                   {"-q", "issue", "inspect", "X-1", "--json"},
                   0,
                   "{\n  \"issue\": {\n    \"idReadable\": \"X-1\",\n    \"summary\": \"Sum\",\n"
                   "    \"description\": \"d\",\n    \"customFields\": []\n  },\n  \"comments\": [],\n"
                   "  \"workItems\": [],\n  \"sprints\": [\n    {\n      \"id\": \"109-1\",\n"
                   "      \"name\": \"S\",\n      \"isCurrent\": true,\n      \"start\": 0,\n"
                   "      \"finish\": 0,\n      \"archived\": false\n    }\n  ],\n  \"links\": [],\n"
                   "  \"warnings\": [\n    \"links: HTTP 403 from " +
                       links_url + ": no links for you\"\n  ]\n}\n",
                   "",
                   inspect_requests("X-1")});
}

TEST(IssueInspect, AnIssueThatCannotBeReadFailsWithNothingPrinted) {
    TrackerSession session(fake::minimal_seed());
    expect_change(
        session, {"unknown issue",
                  {"issue", "inspect", "GEN-9"},
                  1,
                  "",
                  "Error: inspect issue\n\nCaused by:\n    HTTP 404 from " + session.tracker.base_url() +
                      "/api/issues/GEN-9" + k_issue_fields +
                      ": {\"error\":\"Not Found\",\"error_description\":\"Issue with id GEN-9 not found\"}\n",
                  {"GET /api/issues/GEN-9" + k_issue_fields}});
}

}  // namespace
