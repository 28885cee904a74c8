#include <gtest/gtest.h>

#include "tracker_session.hpp"

namespace {

constexpr std::string_view k_nameless_token = "perm:bmFtZWxlc3M=.b3Y=.Fake0Token0Nameless";

// The basic fixture's users (alice, bob, banned mallory) and one without a
// full name or email.
fake::Json user_seed() {
    fake::Json seed = fake::fixture("basic");
    seed["users"].push_back({{"id", "1-4"}, {"login", "nameless"}});
    seed["tokens"][std::string(k_nameless_token)] = "nameless";
    return seed;
}

const std::string k_fields = "fields=id,login,fullName,email,banned";

TEST(UserMe, PrintsTheTokensUser) {
    TrackerSession session(user_seed());
    const std::string request = "GET /api/users/me?" + k_fields;
    expect_change(session,
                  {"login and full name", {"user", "me"}, 0, "alice (Alice Archer)\n", "", {request}});
    expect_change(session, {"json",
                            {"user", "me", "--json"},
                            0,
                            "{\n"
                            "  \"id\": \"1-1\",\n"
                            "  \"login\": \"alice\",\n"
                            "  \"fullName\": \"Alice Archer\",\n"
                            "  \"email\": \"alice@example.com\",\n"
                            "  \"banned\": false\n"
                            "}\n",
                            "",
                            {request}});
    session.configure({.token = std::string(k_nameless_token)});
    expect_change(session,
                  {"login alone without a full name", {"user", "me"}, 0, "nameless\n", "", {request}});
}

TEST(UserList, SendsTopAndOnlyANonEmptyQuery) {
    TrackerSession session(user_seed());
    const std::string list = "GET /api/users?" + k_fields;
    const std::string everyone =
        "+----------+----------------+---------------------+\n"
        "| LOGIN    | FULL NAME      | EMAIL               |\n"
        "+=================================================+\n"
        "| alice    | Alice Archer   | alice@example.com   |\n"
        "|----------+----------------+---------------------|\n"
        "| bob      | Bob Builder    | bob@example.com     |\n"
        "|----------+----------------+---------------------|\n"
        "| mallory  | Mallory Banned | mallory@example.com |\n"
        "|----------+----------------+---------------------|\n"
        "| nameless |                |                     |\n"
        "+----------+----------------+---------------------+\n";
    const ChangeCase cases[] = {
        {"defaults: at most 50, no query", {"user", "list"}, 0, everyone, "", {list + "&$top=50"}},
        {"an empty query is not sent",
         {"user", "list", "--query", "", "--top", "7"},
         0,
         everyone,
         "",
         {list + "&$top=7"}},
        {"query encoded as one value",
         {"user", "list", "--query", "Alice Archer"},
         0,
         "+-------+--------------+-------------------+\n"
         "| LOGIN | FULL NAME    | EMAIL             |\n"
         "+==========================================+\n"
         "| alice | Alice Archer | alice@example.com |\n"
         "+-------+--------------+-------------------+\n",
         "",
         {list + "&$top=50&query=Alice%20Archer"}},
        // The fake matches "login fullName email", so only the user with
        // neither name nor email holds two spaces in a row.
        {"a query of spaces is sent untrimmed",
         {"user", "list", "--query", "  "},
         0,
         "+----------+-----------+-------+\n"
         "| LOGIN    | FULL NAME | EMAIL |\n"
         "+==============================+\n"
         "| nameless |           |       |\n"
         "+----------+-----------+-------+\n",
         "",
         {list + "&$top=50&query=%20%20"}},
        {"nothing matched",
         {"user", "list", "--query", "zed"},
         0,
         "No users matched.\n",
         "",
         {list + "&$top=50&query=zed"}},
        {"nothing matched, json",
         {"user", "list", "--query", "zed", "--json"},
         0,
         "[]\n",
         "",
         {list + "&$top=50&query=zed"}},
        {"json",
         {"user", "list", "--query", "bob", "--json"},
         0,
         "[\n"
         "  {\n"
         "    \"id\": \"1-2\",\n"
         "    \"login\": \"bob\",\n"
         "    \"fullName\": \"Bob Builder\",\n"
         "    \"email\": \"bob@example.com\",\n"
         "    \"banned\": false\n"
         "  }\n"
         "]\n",
         "",
         {list + "&$top=50&query=bob"}},
    };
    for (const ChangeCase& c : cases) {
        expect_change(session, c);
    }
}

TEST(UserShow, PrintsOneUserByLogin) {
    TrackerSession session(user_seed());
    const ChangeCase cases[] = {
        {"banned user",
         {"user", "show", "mallory"},
         0,
         "login:     mallory\n"
         "full name: Mallory Banned\n"
         "email:     mallory@example.com\n"
         "banned:    true\n"
         "id:        1-3\n",
         "",
         {"GET /api/users/mallory?" + k_fields}},
        {"json",
         {"user", "show", "bob", "--json"},
         0,
         "{\n"
         "  \"id\": \"1-2\",\n"
         "  \"login\": \"bob\",\n"
         "  \"fullName\": \"Bob Builder\",\n"
         "  \"email\": \"bob@example.com\",\n"
         "  \"banned\": false\n"
         "}\n",
         "",
         {"GET /api/users/bob?" + k_fields}},
    };
    for (const ChangeCase& c : cases) {
        expect_change(session, c);
    }
}

TEST(UserCommands, RequestFailuresAreReportedUnderTheirContexts) {
    TrackerSession session(user_seed());
    const std::string base = session.tracker.base_url();
    expect_change(
        session,
        {"unknown login, sent as one encoded segment, named as typed",
         {"user", "show", "no body"},
         1,
         "",
         "Error: get user no body\n\nCaused by:\n    HTTP 404 from " + base + "/api/users/no%20body?" +
             k_fields +
             ": {\"error\":\"Not Found\",\"error_description\":\"User with id no body not found\"}\n",
         {"GET /api/users/no%20body?" + k_fields}});
    session.configure({.token = "perm:unknown"});
    const std::string file = session.config_file().string();
    const std::string refused = "Error: the tracker refused the token of " + file +
                                "; `ov auth login --base-url " + base + " --config " + file +
                                "` replaces it\n\nCaused by:\n";
    expect_change(
        session,
        {"rejected token",
         {"user", "me"},
         1,
         "",
         refused + "    0: fetch /users/me\n    1: HTTP 401 from " + base + "/api/users/me?" + k_fields +
             ": {\"error\":\"Unauthorized\",\"error_description\":\"You are not logged in.\"}\n",
         {"GET /api/users/me?" + k_fields}});
    expect_change(
        session,
        {"list under its context",
         {"user", "list"},
         1,
         "",
         refused + "    0: list users\n    1: HTTP 401 from " + base + "/api/users?" + k_fields +
             "&$top=50: {\"error\":\"Unauthorized\",\"error_description\":\"You are not logged in.\"}\n",
         {"GET /api/users?" + k_fields + "&$top=50"}});
}

}  // namespace
