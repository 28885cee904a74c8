#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "auth_work_home.hpp"

namespace {

// A token the tracker refuses (revoked, expired, mistyped) is named as such
// on every command that talks to the tracker, with the login that replaces
// it; the tracker's own answer stays below as the cause.
class RefusedToken : public ::testing::Test {
  protected:
    StoreAndTracker env{fake::fixture("basic")};

    void SetUp() override { env.add_default("work", "perm:revoked"); }

    std::string base() const { return env.tracker.base_url(); }
    // The tracker's answer to an unknown token, as the client reports it.
    std::string unauthorized(const std::string& target) const {
        return "HTTP 401 from " + base() + target +
               ": {\"error\":\"Unauthorized\",\"error_description\":\"You are not logged in.\"}\n";
    }
};

TEST_F(RefusedToken, EveryTrackerCommandNamesTheInstanceAndTheLogin) {
    const std::string refused =
        "Error: the tracker refused the token of instance 'work'; `ov auth login --base-url " + base() +
        " --instance work` replaces it\n\nCaused by:\n";
    struct Case {
        std::vector<std::string> args;
        std::string causes;
    };
    const std::vector<Case> cases = {
        {{"list"},
         "    0: fetch issues\n    1: " +
             unauthorized(
                 "/api/issues?fields=idReadable,summary,customFields(name,value(login,fullName,"
                 "presentation,name)),assignee(fullName,login)&query=%23Unresolved%20for%3Ame&$top=100&$"
                 "skip=0")},
        {{"project", "list"},
         "    0: list projects\n    1: " +
             unauthorized("/api/admin/projects?fields=id,shortName,name,description,archived,leader(id,login,"
                          "fullName,email,banned)&$top=100&$skip=0")},
        {{"issue", "inspect", "DEMO-1"},
         "    0: inspect issue\n    1: " +
             unauthorized("/api/issues/DEMO-1?fields=idReadable,summary,description,customFields(name,value("
                          "login,fullName,presentation,name,minutes))")},
        {{"work", "list", "DEMO-1"},
         "    0: list work items\n    1: " +
             unauthorized("/api/issues/DEMO-1/timeTracking/workItems?fields=id,date,duration(minutes,"
                          "presentation),author(login,fullName),text&$top=100&$skip=0")},
        {{"sprint", "list", "--board", "Demo Board"},
         "    0: list sprints\n    1: " + unauthorized("/api/agiles?fields=id,name&$top=100&$skip=0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const auto result = env.run(c.args);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, refused + c.causes);
    }
}

// With a `--config` file the file is named, and the login writes to it.
TEST_F(RefusedToken, AConfigFileIsNamedByItsPath) {
    const auto file = env.home / "ov.yml";
    test_support::write_file(file, env.config_text("perm:revoked"));
    const auto result = env.run({"--config", file.string(), "user", "me"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "Error: the tracker refused the token of " + file.string() +
                              "; `ov auth login --base-url " + base() + " --config " + file.string() +
                              "` replaces it\n\nCaused by:\n    0: fetch /users/me\n    1: " +
                              unauthorized("/api/users/me?fields=id,login,fullName,email,banned"));
}

// What is no refusal of the token is reported as it was: a token the
// tracker knows but whose user may not do this (403).
TEST_F(RefusedToken, OtherRefusalsAreLeftAsTheyAre) {
    env.add_default("work", fake::k_banned_token);
    const auto result = env.run({"user", "me"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err,
              "Error: fetch /users/me\n\nCaused by:\n    HTTP 403 from " + base() +
                  "/api/users/me?fields=id,login,fullName,email,banned: "
                  "{\"error\":\"Forbidden\",\"error_description\":\"Your account is banned.\"}\n");
}

}  // namespace
