#include <gtest/gtest.h>

#include "tracker_session.hpp"

namespace {

// "Team" has two sprints marked current; "Empty" has none at all.
fake::Json sprint_seed() {
    return fake::Json::parse(R"({
      "users": [{"id": "1-1", "login": "alice", "fullName": "Alice Archer"}],
      "tokens": {")" + std::string(fake::k_token) +
                             R"(": "alice"},
      "boards": [
        {"id": "108-1", "name": "Team", "sprints": [
          {"id": "109-1", "name": "Sprint 1", "start": 1700000000000, "finish": 1701209600000},
          {"id": "109-2", "name": "Sprint 2", "start": 1701209600000, "finish": 1702419200000, "isCurrent": true},
          {"id": "109-3", "name": "Sprint 3", "isCurrent": true}
        ]},
        {"id": "108-2", "name": "Empty", "sprints": []}
      ]
    })");
}

const std::vector<std::string> k_team_requests{k_boards_request, sprints_request("108-1")};
const std::vector<std::string> k_empty_requests{k_boards_request, sprints_request("108-2")};

TEST(SprintList, UsesTheBoardOptionElseTheConfiguredBoard) {
    TrackerSession session(sprint_seed());
    const std::string team =
        "Sprints in board 'Team':\n"
        "  Sprint 1\n"
        "* Sprint 2 [current]\n"
        "* Sprint 3 [current]\n";
    struct Case {
        std::string configured_board;
        ChangeCase run;
    };
    const Case cases[] = {
        {"Empty",
         {"--board wins over the configured board",
          {"sprint", "list", "--board", "Team"},
          0,
          team,
          "",
          k_team_requests}},
        {"Team", {"configured board", {"sprint", "list"}, 0, team, "", k_team_requests}},
        {"Team",
         {"blank --board: the configured board",
          {"sprint", "list", "--board", "   "},
          0,
          team,
          "",
          k_team_requests}},
        {"Team",
         {"board without sprints",
          {"sprint", "list", "--board", "Empty"},
          0,
          "Sprints in board 'Empty':\n",
          "",
          k_empty_requests}},
        {"Empty",
         {"board without sprints, json", {"sprint", "list", "--json"}, 0, "[]\n", "", k_empty_requests}},
    };
    for (const Case& c : cases) {
        session.configure({.board = c.configured_board});
        expect_change(session, c.run);
    }
}

TEST(SprintList, JsonIsTheSprintsInTheTrackersOrder) {
    TrackerSession session(sprint_seed(), {.board = "Team"});
    expect_change(session, {"json",
                            {"sprint", "list", "--json"},
                            0,
                            "[\n"
                            "  {\n"
                            "    \"id\": \"109-1\",\n"
                            "    \"name\": \"Sprint 1\",\n"
                            "    \"isCurrent\": false,\n"
                            "    \"start\": 1700000000000,\n"
                            "    \"finish\": 1701209600000,\n"
                            "    \"archived\": false\n"
                            "  },\n"
                            "  {\n"
                            "    \"id\": \"109-2\",\n"
                            "    \"name\": \"Sprint 2\",\n"
                            "    \"isCurrent\": true,\n"
                            "    \"start\": 1701209600000,\n"
                            "    \"finish\": 1702419200000,\n"
                            "    \"archived\": false\n"
                            "  },\n"
                            "  {\n"
                            "    \"id\": \"109-3\",\n"
                            "    \"name\": \"Sprint 3\",\n"
                            "    \"isCurrent\": true,\n"
                            "    \"start\": 0,\n"
                            "    \"finish\": 0,\n"
                            "    \"archived\": false\n"
                            "  }\n"
                            "]\n",
                            "",
                            k_team_requests});
}

TEST(SprintCurrent, NamesTheFirstSprintMarkedCurrentOrNone) {
    TrackerSession session(sprint_seed(), {.board = "Team"});
    const ChangeCase cases[] = {
        {"text",
         {"sprint", "current"},
         0,
         "Current sprint for board 'Team': Sprint 2\n",
         "",
         k_team_requests},
        {"json",
         {"sprint", "current", "--json"},
         0,
         "{\n"
         "  \"id\": \"109-2\",\n"
         "  \"name\": \"Sprint 2\",\n"
         "  \"isCurrent\": true,\n"
         "  \"start\": 1701209600000,\n"
         "  \"finish\": 1702419200000,\n"
         "  \"archived\": false\n"
         "}\n",
         "",
         k_team_requests},
        {"board without sprints",
         {"sprint", "current", "--board", "Empty"},
         0,
         "No sprints found for board 'Empty'.\n",
         "",
         k_empty_requests},
        {"board without sprints, json",
         {"sprint", "current", "--board", "Empty", "--json"},
         0,
         "null\n",
         "",
         k_empty_requests},
    };
    for (const ChangeCase& c : cases) {
        expect_change(session, c);
    }
}

TEST(SprintCommands, FailuresComeInTheirOrderAndSendOnlyWhatWasNeeded) {
    TrackerSession session(sprint_seed());
    struct Case {
        TrackerSession::Settings settings;
        ChangeCase run;
    };
    const Case cases[] = {
        {{},
         {"no board anywhere",
          {"sprint", "list"},
          1,
          "",
          "Error: no board specified: pass --board <name> or set `config set board <name>`\n",
          {}}},
        {{.token = ""},
         {"no token is reported before the missing board",
          {"sprint", "current"},
          1,
          "",
          "Error: url and token must be set; run 'ov auth login --base-url <url>'\n",
          {}}},
        {{},
         {"unknown board under list sprints",
          {"sprint", "list", "--board", "Nope"},
          1,
          "",
          "Error: list sprints\n\nCaused by:\n    board 'Nope' not found\n",
          {k_boards_request}}},
        {{.board = "Team"},
         {"a --board with spaces is looked up as typed",
          {"sprint", "current", "--board", " Team "},
          1,
          "",
          "Error: list sprints\n\nCaused by:\n    board ' Team ' not found\n",
          {k_boards_request}}},
    };
    for (const Case& c : cases) {
        session.configure(c.settings);
        expect_change(session, c.run);
    }
}

}  // namespace
