#include <gtest/gtest.h>

#include "tracker_session.hpp"

namespace {

// Project A with two issues; board "Team" (sprint S2 current), board "Empty"
// without sprints. A-1 is in S1 and S2, A-2 in none.
fake::Json relations_seed() {
    return fake::Json::parse(R"({
      "users": [{"id": "1-1", "login": "alice", "fullName": "Alice Archer"}],
      "tokens": {")" + std::string(fake::k_token) +
                             R"(": "alice"},
      "projects": [{"id": "0-1", "shortName": "A", "name": "Alpha"}],
      "boards": [
        {"id": "108-1", "name": "Team", "projects": ["A"], "sprints": [
          {"id": "109-1", "name": "S1"},
          {"id": "109-2", "name": "S2", "isCurrent": true}
        ]},
        {"id": "108-2", "name": "Empty", "projects": ["A"], "sprints": []}
      ],
      "issues": [
        {"idReadable": "A-1", "summary": "First", "tags": ["old"],
         "sprints": [{"board": "Team", "sprint": "S1"}, {"board": "Team", "sprint": "S2"}]},
        {"idReadable": "A-2", "summary": "Second"}
      ]
    })");
}

// A command request as sent: the query, then the issues it applies to.
std::string command(const std::string& query, const std::vector<std::string>& ids) {
    std::string issues;
    for (const auto& id : ids) {
        issues += (issues.empty() ? "" : ",") + fake::Json{{"idReadable", id}}.dump();
    }
    return R"(POST /api/commands {"query":)" + fake::Json(query).dump() + R"(,"issues":[)" + issues + "]}";
}

TEST(IssueSprintShow, ListsTheIssuesSprintsMarkingTheCurrentOne) {
    TrackerSession session(relations_seed());
    const std::string a1 =
        "GET /api/issues/A-1/sprints?fields=id,name,isCurrent,start,finish,archived&$top=100&$skip=0";
    const std::string a2 =
        "GET /api/issues/A-2/sprints?fields=id,name,isCurrent,start,finish,archived&$top=100&$skip=0";
    const std::string text = "Sprints for issue 'A-1':\n  S1\n* S2 [current]\n";
    const ChangeCase cases[] = {
        {"two sprints", {"issue", "sprint", "show", "A-1"}, 0, text, "", {a1}},
        {"quiet and dry-run change nothing",
         {"-q", "--dry-run", "issue", "sprint", "show", "A-1"},
         0,
         text,
         "",
         {a1}},
        {"no sprints",
         {"issue", "sprint", "show", "A-2"},
         0,
         "Sprints for issue 'A-2':\n  (none)\n",
         "",
         {a2}},
        {"no sprints, json", {"issue", "sprint", "show", "A-2", "--json"}, 0, "[]\n", "", {a2}},
        {"json",
         {"-q", "issue", "sprint", "show", "A-1", "--json"},
         0,
         "[\n  {\n    \"id\": \"109-1\",\n    \"name\": \"S1\",\n    \"isCurrent\": false,\n    \"start\": "
         "0,\n"
         "    \"finish\": 0,\n    \"archived\": false\n  },\n  {\n    \"id\": \"109-2\",\n    \"name\": "
         "\"S2\",\n"
         "    \"isCurrent\": true,\n    \"start\": 0,\n    \"finish\": 0,\n    \"archived\": false\n  }\n]\n",
         "",
         {a1}},
    };
    for (const ChangeCase& c : cases) {
        expect_change(session, c);
    }
    expect_change(
        session,
        {"unknown issue",
         {"issue", "sprint", "show", "A-9"},
         1,
         "",
         "Error: list issue sprints\n\nCaused by:\n    HTTP 404 from " + session.tracker.base_url() +
             "/api/issues/A-9/sprints?fields=id,name,isCurrent,start,finish,archived&$top=100&$skip=0: "
             "{\"error\":\"Not Found\",\"error_description\":\"Issue with id A-9 not found\"}\n",
         {"GET /api/issues/A-9/sprints?fields=id,name,isCurrent,start,finish,archived&$top=100&$skip=0"}});
}

TEST(IssueSprintSet, ChoosesBoardAndSprintThenSendsOneCommandForAllIds) {
    TrackerSession session(relations_seed());
    const std::vector<std::string> team_sprints{k_boards_request, sprints_request("108-1")};
    const std::string envelope_s2 =
        "{\n  \"issues\": [\n    \"A-1\",\n    \"A-2\"\n  ],\n  \"action\": \"sprint-set\",\n  \"board\": "
        "\"Team\",\n"
        "  \"sprint\": \"S2\",\n  \"dry_run\": DRY,\n  \"ok\": true\n}\n";
    auto envelope = [&](bool dry_run) {
        std::string text = envelope_s2;
        text.replace(text.find("DRY"), 3, dry_run ? "true" : "false");
        return text;
    };
    struct Case {
        std::string config;  // extra configuration lines
        ChangeCase run;
    };
    const Case cases[] = {
        {"",
         {"--board and --sprint: no look-up",
          {"issue", "sprint", "set", "A-1", "A-2", "--board", "Team", "--sprint", "S1"},
          0,
          "Sprint updated for A-1, A-2 -> S1 (Team).\n",
          "",
          {command("Board \"Team\" \"S1\"", {"A-1", "A-2"})}}},
        {"board_name: \"Team\"\ndefault_sprint: \"S1\"\n",
         {"configured board and default sprint: no look-up",
          {"issue", "sprint", "set", "A-2"},
          0,
          "Sprint updated for A-2 -> S1 (Team).\n",
          "",
          {command("Board \"Team\" \"S1\"", {"A-2"})}}},
        {"board_name: \"Team\"\n",
         {"no sprint anywhere: the board's current sprint",
          {"issue", "sprint", "set", "A-1", "A-2"},
          0,
          "Sprint updated for A-1, A-2 -> S2 (Team).\n",
          "",
          {k_boards_request, sprints_request("108-1"), command("Board \"Team\" \"S2\"", {"A-1", "A-2"})}}},
        {"board_name: \"Team\"\ndefault_sprint: \"S1\"\n",
         {"blank --board and --sprint fall back to the configuration",
          {"issue", "sprint", "set", "A-1", "--board", "  ", "--sprint", " "},
          0,
          "Sprint updated for A-1 -> S1 (Team).\n",
          "",
          {command("Board \"Team\" \"S1\"", {"A-1"})}}},
        {"board_name: \"Team\"\n",
         {"dry run still looks up the current sprint",
          {"--dry-run", "issue", "sprint", "set", "A-1", "A-2"},
          0,
          "DRY-RUN: would move A-1, A-2 to sprint S2 on board Team.\n",
          "",
          team_sprints}},
        {"board_name: \"Team\"\n",
         {"dry run, quiet", {"-q", "--dry-run", "issue", "sprint", "set", "A-1"}, 0, "", "", team_sprints}},
        {"board_name: \"Team\"\n",
         {"dry run, json, quiet",
          {"-q", "--dry-run", "issue", "sprint", "set", "A-1", "A-2", "--json"},
          0,
          envelope(true),
          "",
          team_sprints}},
        {"board_name: \"Team\"\n",
         {"json",
          {"issue", "sprint", "set", "A-1", "A-2", "--json"},
          0,
          envelope(false),
          "",
          {k_boards_request, sprints_request("108-1"), command("Board \"Team\" \"S2\"", {"A-1", "A-2"})}}},
        {"",
         {"quiet",
          {"-q", "issue", "sprint", "set", "A-1", "--board", "Team", "--sprint", "S1"},
          0,
          "",
          "",
          {command("Board \"Team\" \"S1\"", {"A-1"})}}},
    };
    for (const Case& c : cases) {
        session.configure({.extra_lines = c.config});
        expect_change(session, c.run);
    }
}

TEST(IssueSprintSet, FailuresNameTheMissingChoice) {
    TrackerSession session(relations_seed());
    struct Case {
        std::string config;
        ChangeCase run;
    };
    const Case cases[] = {
        {"",
         {"no board: nothing is sent",
          {"issue", "sprint", "set", "A-1", "--sprint", "S1"},
          1,
          "",
          "Error: no board specified: pass --board <name> or set `config set board <name>`\n",
          {}}},
        {"",
         {"a board without sprints, also in dry-run mode",
          {"--dry-run", "issue", "sprint", "set", "A-1", "--board", "Empty"},
          1,
          "",
          "Error: could not determine current sprint for board 'Empty' (no sprints found); pass --sprint "
          "<name>\n",
          {k_boards_request, sprints_request("108-2")}}},
        {"",
         {"an unknown board",
          {"issue", "sprint", "set", "A-1", "--board", "Nope"},
          1,
          "",
          "Error: list sprints\n\nCaused by:\n    board 'Nope' not found\n",
          {k_boards_request}}},
        {"",
         {"a --board with blanks around a name is used with them",
          {"issue", "sprint", "set", "A-1", "--board", " Team "},
          1,
          "",
          "Error: list sprints\n\nCaused by:\n    board ' Team ' not found\n",
          {k_boards_request}}},
    };
    for (const Case& c : cases) {
        session.configure({.extra_lines = c.config});
        expect_change(session, c.run);
    }
}

TEST(IssueTagAndLink, SendOneCommandToTheIssueAndReportIt) {
    TrackerSession session(relations_seed());
    struct Case {
        ChangeCase run;
    };
    const auto envelope = [](const std::string& middle, bool dry_run) {
        return "{\n  \"issue\": \"A-1\",\n" + middle + "  \"dry_run\": " + (dry_run ? "true" : "false") +
               ",\n  \"ok\": true\n}\n";
    };
    const std::string tag_add = "  \"action\": \"tag-add\",\n  \"tag\": \"urgent\",\n";
    const std::string tag_remove = "  \"action\": \"tag-remove\",\n  \"tag\": \"old\",\n";
    const std::string link =
        "  \"action\": \"link\",\n  \"link_type\": \"relates\",\n  \"target\": \"A-2\",\n";
    const std::string unlink =
        "  \"action\": \"unlink\",\n  \"link_type\": \"depends on\",\n  \"target\": \"A-2\",\n";
    const Case cases[] = {
        {{"tag add",
          {"issue", "tag", "add", "A-1", "urgent"},
          0,
          "Tagged A-1 with `urgent`.\n",
          "",
          {command("tag urgent", {"A-1"})}}},
        {{"tag add, dry run",
          {"--dry-run", "issue", "tag", "add", "A-1", "urgent"},
          0,
          "DRY-RUN: would tag A-1 with `urgent`.\n",
          "",
          {}}},
        {{"tag add, json",
          {"issue", "tag", "add", "A-1", "urgent", "--json"},
          0,
          envelope(tag_add, false),
          "",
          {command("tag urgent", {"A-1"})}}},
        {{"tag add, dry run, json, quiet",
          {"-q", "--dry-run", "issue", "tag", "add", "A-1", "urgent", "--json"},
          0,
          envelope(tag_add, true),
          "",
          {}}},
        {{"tag remove",
          {"issue", "tag", "remove", "A-1", "old"},
          0,
          "Removed `old` from A-1.\n",
          "",
          {command("remove tag old", {"A-1"})}}},
        {{"tag remove, dry run",
          {"--dry-run", "issue", "tag", "remove", "A-1", "old"},
          0,
          "DRY-RUN: would remove tag `old` from A-1.\n",
          "",
          {}}},
        {{"tag remove, json",
          {"issue", "tag", "remove", "A-1", "old", "--json"},
          0,
          envelope(tag_remove, false),
          "",
          {command("remove tag old", {"A-1"})}}},
        {{"tag remove, quiet",
          {"-q", "issue", "tag", "remove", "A-1", "old"},
          0,
          "",
          "",
          {command("remove tag old", {"A-1"})}}},
        {{"link without --type relates",
          {"issue", "link", "A-1", "A-2"},
          0,
          "Linked A-1 relates A-2.\n",
          "",
          {command("relates A-2", {"A-1"})}}},
        {{"link, dry run",
          {"--dry-run", "issue", "link", "A-1", "A-2"},
          0,
          "DRY-RUN: would link A-1 relates A-2.\n",
          "",
          {}}},
        {{"link, json",
          {"issue", "link", "A-1", "A-2", "--json"},
          0,
          envelope(link, false),
          "",
          {command("relates A-2", {"A-1"})}}},
        {{"link, quiet",
          {"-q", "issue", "link", "A-1", "A-2"},
          0,
          "",
          "",
          {command("relates A-2", {"A-1"})}}},
        {{"unlink with a type",
          {"issue", "unlink", "A-1", "A-2", "--type", "depends on"},
          0,
          "Unlinked A-1 depends on A-2.\n",
          "",
          {command("remove depends on A-2", {"A-1"})}}},
        {{"unlink, dry run",
          {"--dry-run", "issue", "unlink", "A-1", "A-2", "--type", "depends on"},
          0,
          "DRY-RUN: would unlink A-1 depends on A-2.\n",
          "",
          {}}},
        {{"unlink, dry run, json",
          {"--dry-run", "issue", "unlink", "A-1", "A-2", "--type", "depends on", "--json"},
          0,
          envelope(unlink, true),
          "",
          {}}},
    };
    for (const Case& c : cases) {
        expect_change(session, c.run);
    }
}

TEST(IssueTagAndLink, AFailedCommandNamesTheCommandAndTheIssue) {
    TrackerSession session(relations_seed());
    const std::string url = session.tracker.base_url() + "/api/commands";
    expect_change(session,
                  {"tag of an unknown issue",
                   {"issue", "tag", "add", "A-9", "urgent"},
                   1,
                   "",
                   "Error: apply `tag urgent` to A-9\n\nCaused by:\n    HTTP 404 from " + url +
                       ": {\"error\":\"Not Found\",\"error_description\":\"Issue with id A-9 not found\"}\n",
                   {command("tag urgent", {"A-9"})}});
    session.tracker.script("POST", "/api/commands",
                           {fake::respond(400, "unknown command"), fake::respond(400, "no")});
    expect_change(session, {"link refused by the tracker",
                            {"issue", "link", "A-1", "A-2", "--type", "bogus"},
                            1,
                            "",
                            "Error: apply `bogus A-2` to A-1\n\nCaused by:\n    HTTP 400 from " + url +
                                ": unknown command\n",
                            {command("bogus A-2", {"A-1"})}});
    expect_change(session, {"unlink refused by the tracker: sent once",
                            {"issue", "unlink", "A-1", "A-2"},
                            1,
                            "",
                            "Error: apply `remove relates A-2` to A-1\n\nCaused by:\n    HTTP 400 from " +
                                url + ": no\n",
                            {command("remove relates A-2", {"A-1"})}});
}

}  // namespace
