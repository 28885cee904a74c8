// `ov issue update`: the top-level update, the field command built from the
// options, and what is printed in every mode.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "change_session.hpp"

namespace {

const std::string k_fields =
    "?fields=idReadable,summary,customFields(name,value(login,fullName,presentation,name))";
const std::string k_top = "POST /api/issues/DEMO-2" + k_fields;

std::string command(const std::string& query) {
    return R"(POST /api/commands {"query":")" + query + R"(","issues":[{"idReadable":"DEMO-2"}]})";
}

TEST(IssueUpdate, FieldCommandOrderAndPresence) {
    const ChangeCase cases[] = {
        {"state and assignee: the command alone",
         {"issue", "update", "DEMO-2", "--state", "In Progress", "--assignee", "bob"},
         0,
         "Updated DEMO-2.\n",
         "",
         {command("state In Progress for bob")}},
        {"fixed fragment order",
         {"issue", "update", "DEMO-2", "--assignee", "alice", "--type", "Bug", "--priority", "Major",
          "--state", "Open"},
         0,
         "Updated DEMO-2.\n",
         "",
         {command("state Open priority Major type Bug for alice")}},
        {"empty values leave their fragments out",
         {"issue", "update", "DEMO-2", "--state", "", "--priority", "Minor", "--type", ""},
         0,
         "Updated DEMO-2.\n",
         "",
         {command("priority Minor")}},
        {"empty state alone sends nothing",
         {"issue", "update", "DEMO-2", "--state", ""},
         0,
         "Updated DEMO-2.\n"},
        {"description alone, empty",
         {"issue", "update", "DEMO-2", "--description", ""},
         0,
         "Updated DEMO-2.\n",
         "",
         {k_top + R"( {"description":""})"}},
        {"top-level first, then the command",
         {"issue", "update", "DEMO-2", "--priority", "Minor", "--description", "D", "--summary", "S"},
         0,
         "Updated DEMO-2.\n",
         "",
         {k_top + R"( {"summary":"S","description":"D"})", command("priority Minor")}},
        {"quiet",
         {"-q", "issue", "update", "DEMO-2", "--summary", "S"},
         0,
         "",
         "",
         {k_top + R"( {"summary":"S"})"}},
        {"json",
         {"-q", "issue", "update", "DEMO-2", "--json", "--description", "D", "--state", "Open"},
         0,
         "{\n  \"id\": \"DEMO-2\",\n  \"command\": \"state Open\",\n  \"summary_updated\": false,\n"
         "  \"description_updated\": true\n}\n",
         "",
         {k_top + R"( {"description":"D"})", command("state Open")}},
        {"dry run",
         {"--dry-run", "issue", "update", "DEMO-2", "--summary", "S", "--type", "Task"},
         0,
         "DRY-RUN: would update DEMO-2\n  - POST /api/issues/DEMO-2 with new summary\n"
         "  - POST /api/commands with `type Task`\n"},
        {"dry run of everything, --json ignored",
         {"--dry-run", "issue", "update", "DEMO-2", "--json", "--description", "", "--summary", "", "--state",
          "Open", "--assignee", "me"},
         0,
         "DRY-RUN: would update DEMO-2\n  - POST /api/issues/DEMO-2 with new summary\n"
         "  - POST /api/issues/DEMO-2 with new description\n  - POST /api/commands with `state Open for "
         "me`\n"},
        {"quiet dry run", {"-q", "--dry-run", "issue", "update", "DEMO-2", "--summary", "S"}, 0, ""},
        {"no option",
         {"issue", "update", "DEMO-2"},
         1,
         "",
         "Error: no fields to update: pass --summary, --description, --state, --priority, --type, or "
         "--assignee\n"},
        {"no option in dry run",
         {"--dry-run", "issue", "update", "DEMO-2"},
         1,
         "",
         "Error: no fields to update: pass --summary, --description, --state, --priority, --type, or "
         "--assignee\n"},
        {"encoded id",
         {"issue", "update", "DEMO 2/x", "--summary", "S", "--state", "Open"},
         1,
         "",
         "Error: update top-level fields\n\nCaused by:\n    HTTP 404 from {url}/api/issues/DEMO%202%2Fx" +
             k_fields +
             R"(: {"error":"Not Found","error_description":"Issue with id DEMO 2/x not found"})"
             "\n",
         {"POST /api/issues/DEMO%202%2Fx" + k_fields + R"( {"summary":"S"})"}},
    };
    for (const ChangeCase& c : cases) {
        TrackerSession session(fake::fixture("basic"));
        expect_change(session, c);
    }
}

// The top-level update is made before the field command; when the command
// then fails, the error says what was changed all the same.
TEST(IssueUpdate, AFailingFieldCommandNamesTheChangeAlreadyMade) {
    const std::string rejected =
        "HTTP 400 from {url}/api/commands: "
        R"({"error":"bad_request","error_description":"Unknown State value: Nope"})"
        "\n";
    const std::string apply_failed = "apply command `state Nope`\n";
    const auto partial = [&](const std::string& made) {
        return "Error: partial update of DEMO-2: " + made +
               " updated, field command not applied\n\nCaused by:\n    0: " + apply_failed +
               "    1: " + rejected;
    };
    struct Case {
        ChangeCase run;
        std::string summary;  // DEMO-2's summary afterwards
    };
    const Case cases[] = {
        {{"summary",
          {"issue", "update", "DEMO-2", "--summary", "Changed", "--state", "Nope"},
          1,
          "",
          partial("summary"),
          {k_top + R"( {"summary":"Changed"})", command("state Nope")}},
         "Changed"},
        {{"description, quiet and json",
          {"-q", "issue", "update", "DEMO-2", "--json", "--state", "Nope", "--description", "D"},
          1,
          "",
          partial("description"),
          {k_top + R"( {"description":"D"})", command("state Nope")}},
         "Login page rejects valid passwords"},
        {{"summary and description",
          {"issue", "update", "DEMO-2", "--description", "D", "--summary", "Changed", "--state", "Nope"},
          1,
          "",
          partial("summary and description"),
          {k_top + R"( {"summary":"Changed","description":"D"})", command("state Nope")}},
         "Changed"},
        {{"the command alone changed nothing",
          {"issue", "update", "DEMO-2", "--state", "Nope"},
          1,
          "",
          "Error: " + apply_failed + "\nCaused by:\n    " + rejected,
          {command("state Nope")}},
         "Login page rejects valid passwords"},
    };
    for (const Case& c : cases) {
        TrackerSession session(fake::fixture("basic"));
        expect_change(session, c.run);
        EXPECT_EQ(session.tracker.issue("DEMO-2").value().at("summary"), c.summary) << c.run.name;
    }
}

TEST(IssueUpdate, ChangesReachTheTracker) {
    TrackerSession session(fake::fixture("basic"));
    expect_change(session, {"all of it",
                            {"issue", "update", "DEMO-2", "--summary", "New title", "--state", "Fixed",
                             "--assignee", "bob"},
                            0,
                            "Updated DEMO-2.\n",
                            "",
                            {k_top + R"( {"summary":"New title"})", command("state Fixed for bob")}});
    const auto issue = session.tracker.issue("DEMO-2").value();
    EXPECT_EQ(issue.at("summary"), "New title");
    EXPECT_EQ(issue.at("assignee").at("login"), "bob");
}

TEST(IssueUpdate, AnswersOfTheTopLevelUpdate) {
    struct Case {
        const char* name;
        fake::Canned answer;
        ChangeCase run;
    };
    const std::string sent = k_top + R"( {"summary":""})";
    const Case cases[] = {
        {"an empty summary is sent as given",
         fake::respond(200, R"({"idReadable":"DEMO-2","summary":""})"),
         {"",
          {"issue", "update", "DEMO-2", "--summary", "", "--json"},
          0,
          "{\n  \"id\": \"DEMO-2\",\n  \"command\": \"\",\n  \"summary_updated\": true,\n"
          "  \"description_updated\": false\n}\n",
          "",
          {sent}}},
        {"a success that is no issue",
         fake::respond(200, "[]"),
         {"",
          {"issue", "update", "DEMO-2", "--summary", "", "--state", "Open"},
          1,
          "",
          "Error: update top-level fields\n\nCaused by:\n    0: decode response from "
          "{url}/api/issues/DEMO-2" +
              k_fields +
              ": invalid length 0, expected struct Issue with 5 elements at line 1 column 2\n"
              "    1: invalid length 0, expected struct Issue with 5 elements at line 1 column 2\n",
          {sent}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackerSession session(fake::fixture("basic"));
        session.tracker.script("POST", "/api/issues/DEMO-2", {c.answer});
        expect_change(session, c.run);
    }
}

}  // namespace
