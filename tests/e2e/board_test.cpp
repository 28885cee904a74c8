#include <gtest/gtest.h>

#include "tracker_session.hpp"

namespace {

TEST(BoardList, PrintsEveryBoardInTheTrackersOrder) {
    TrackerSession session(fake::fixture("basic"));
    const ChangeCase cases[] = {
        {"table",
         {"board", "list"},
         0,
         "+------------+-------+\n"
         "| BOARD NAME | ID    |\n"
         "+====================+\n"
         "| Demo Board | 108-1 |\n"
         "|------------+-------|\n"
         "| Ops Board  | 108-2 |\n"
         "+------------+-------+\n",
         "",
         {k_boards_request}},
        {"json",
         {"board", "list", "--json"},
         0,
         "[\n"
         "  {\n"
         "    \"id\": \"108-1\",\n"
         "    \"name\": \"Demo Board\"\n"
         "  },\n"
         "  {\n"
         "    \"id\": \"108-2\",\n"
         "    \"name\": \"Ops Board\"\n"
         "  }\n"
         "]\n",
         "",
         {k_boards_request}},
    };
    for (const ChangeCase& c : cases) {
        expect_change(session, c);
    }
}

TEST(BoardList, NoBoardsGiveTheHeaderAloneOrAnEmptyArray) {
    fake::Json seed = fake::fixture("basic");
    seed.erase("boards");
    seed.erase("issues");  // they name sprints of the boards
    TrackerSession session(seed);
    const ChangeCase cases[] = {
        {"table",
         {"board", "list"},
         0,
         "+------------+----+\n"
         "| BOARD NAME | ID |\n"
         "+=================+\n"
         "+------------+----+\n",
         "",
         {k_boards_request}},
        {"json", {"board", "list", "--json"}, 0, "[]\n", "", {k_boards_request}},
    };
    for (const ChangeCase& c : cases) {
        expect_change(session, c);
    }
}

TEST(BoardList, FailuresAreReportedBeforeOrUnderItsContext) {
    TrackerSession session(fake::fixture("basic"));
    session.configure({.token = ""});
    expect_change(session, {"no token: nothing is sent",
                            {"board", "list"},
                            1,
                            "",
                            "Error: url and token must be set; run 'ov auth login --base-url <url>'\n",
                            {}});
    session.configure({.token = "perm:unknown"});
    const std::string base = session.tracker.base_url();
    const std::string file = session.config_file().string();
    expect_change(
        session, {"rejected token",
                  {"board", "list"},
                  1,
                  "",
                  "Error: the tracker refused the token of " + file + "; `ov auth login --base-url " + base +
                      " --config " + file +
                      "` replaces it\n\nCaused by:\n    0: fetch agile boards\n    1: HTTP 401 from " + base +
                      "/api/agiles?fields=id,name&$top=100&$skip=0: "
                      "{\"error\":\"Unauthorized\",\"error_description\":\"You are not logged in.\"}\n",
                  {k_boards_request}});
}

}  // namespace
