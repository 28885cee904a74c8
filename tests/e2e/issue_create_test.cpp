// `ov issue create` against the fake tracker: the request, the output in
// every mode, and the checks made before anything is sent.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "change_session.hpp"

namespace {

const std::string k_post_issue =
    "POST /api/issues?fields=idReadable,summary,customFields(name,value(login,fullName,presentation,name))";
const std::string k_create_url =
    "{url}/api/issues?fields=idReadable,summary,customFields(name,value(login,fullName,presentation,name))";

TEST(IssueCreate, RequestsAndOutputInEveryMode) {
    const std::vector<std::string> full = {"issue",      "create", "--project",     "DEMO",
                                           "--summary",  " Cart ", "--type",        " Bug ",
                                           "--assignee", "bob",    "--description", "Two\nlines"};
    const std::string full_sent =
        k_post_issue +
        R"( {"project":{"id":"0-1"},"summary":" Cart ","description":"Two\nlines","customFields":[)"
        R"({"name":"Type","$type":"SingleEnumIssueCustomField","value":{"name":"Bug"}},)"
        R"({"name":"Assignee","$type":"SingleUserIssueCustomField","value":{"login":"bob"}}]})";
    auto with = [&](std::vector<std::string> front) {
        front.insert(front.end(), full.begin(), full.end());
        return front;
    };
    const ChangeCase cases[] = {
        {"created", full, 0, "Created DEMO-11:  Cart \n", "", {k_projects_request, full_sent}},
        {"quiet", with({"-q"}), 0, "", "", {k_projects_request, full_sent}},
        {"plain body",
         {"issue", "create", "--project", "DEMO", "--summary", "S", "--type", "  ", "--description", ""},
         0,
         "Created DEMO-11: S\n",
         "",
         {k_projects_request, k_post_issue + R"( {"project":{"id":"0-1"},"summary":"S"})"}},
        {"dry run checks nothing",
         {"--dry-run", "issue", "create", "--project", "nope", "--summary", ""},
         0,
         "DRY-RUN: would POST /api/issues for project 'nope' with summary ''\n"},
        {"dry run prints text also with --json",
         {"issue", "create", "--project", "DEMO", "--summary", "S", "--json", "--dry-run"},
         0,
         "DRY-RUN: would POST /api/issues for project 'DEMO' with summary 'S'\n"},
        {"quiet dry run",
         {"-q", "--dry-run", "issue", "create", "--project", "DEMO", "--summary", "S"},
         0,
         ""},
        {"blank summary before the project is read",
         {"issue", "create", "--project", "DEMO", "--summary", " \t"},
         1,
         "",
         "Error: create issue\n\nCaused by:\n    summary is required\n"},
        {"blank project",
         {"issue", "create", "--project", " ", "--summary", "S"},
         1,
         "",
         "Error: create issue\n\nCaused by:\n    project short name is required\n"},
        {"project looked up as typed",
         {"issue", "create", "--project", "demo", "--summary", "S"},
         1,
         "",
         "Error: create issue\n\nCaused by:\n    project 'demo' not found\n",
         {k_projects_request}},
        {"project with a leading space",
         {"issue", "create", "--project", " DEMO", "--summary", "S"},
         1,
         "",
         "Error: create issue\n\nCaused by:\n    project ' DEMO' not found\n",
         {k_projects_request}},
    };
    for (const ChangeCase& c : cases) {
        TrackerSession session(fake::fixture("basic"));
        expect_change(session, c);
    }
}

TEST(IssueCreate, JsonIsTheIssueTheTrackerReturned) {
    const fake::Json answer = fake::Json::parse(R"({"idReadable":"DEMO-77","summary":"As stored",
        "customFields":[{"name":"Type","value":{"name":"Bug","$type":"EnumBundleElement"},"$type":"SingleEnumIssueCustomField"}],
        "$type":"Issue"})");
    const std::string expected = R"({
  "idReadable": "DEMO-77",
  "summary": "As stored",
  "description": "",
  "customFields": [
    {
      "name": "Type",
      "value": {
        "name": "Bug",
        "$type": "EnumBundleElement"
      }
    }
  ]
}
)";
    const std::string sent = k_post_issue + R"( {"project":{"id":"0-1"},"summary":"S"})";
    const ChangeCase cases[] = {
        {"json",
         {"issue", "create", "--project", "DEMO", "--summary", "S", "--json"},
         0,
         expected,
         "",
         {k_projects_request, sent}},
        {"json is not quiet",
         {"-q", "issue", "create", "--project", "DEMO", "--summary", "S", "--json"},
         0,
         expected,
         "",
         {k_projects_request, sent}},
        {"text from the answer too",
         {"issue", "create", "--project", "DEMO", "--summary", "S"},
         0,
         "Created DEMO-77: As stored\n",
         "",
         {k_projects_request, sent}},
    };
    for (const ChangeCase& c : cases) {
        TrackerSession session(fake::fixture("basic"));
        session.tracker.script("POST", "/api/issues", {fake::respond_json(200, answer)});
        expect_change(session, c);
    }
}

TEST(IssueCreate, ASuccessThatIsNoIssueFailsAlthoughTheIssueWasMade) {
    TrackerSession session(fake::fixture("basic"));
    session.tracker.script("POST", "/api/issues", {fake::respond(200, R"({"summary":"no id"})")});
    expect_change(session,
                  {"no idReadable",
                   {"issue", "create", "--project", "DEMO", "--summary", "S"},
                   1,
                   "",
                   "Error: create issue\n\nCaused by:\n    0: decode response from " + k_create_url +
                       ": missing field `idReadable` at line 1 column 19\n"
                       "    1: missing field `idReadable` at line 1 column 19\n",
                   {k_projects_request, k_post_issue + R"( {"project":{"id":"0-1"},"summary":"S"})"}});
}

}  // namespace
