#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "auth_work_home.hpp"

namespace {

constexpr std::string_view k_me_target = "/api/users/me?fields=id,login,fullName,email,banned";

class Verify : public ::testing::Test {
  protected:
    StoreAndTracker env{fake::fixture("basic")};

    void SetUp() override { env.add_default("work"); }
};

TEST_F(Verify, ReportsTheUserInEveryMode) {
    const std::string ok_line =
        "OK: authenticated as alice (Alice Archer) on " + env.tracker.base_url() + " (instance 'work').\n";
    const std::string json = R"({
  "ok": true,
  "instance": "instance 'work'",
  "user": {
    "id": "1-1",
    "login": "alice",
    "fullName": "Alice Archer",
    "email": "alice@example.com",
    "banned": false
  }
}
)";
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{"auth", "verify"}, ok_line},
        {{"auth", "verify", "--json"}, json},
        {{"-q", "auth", "verify"}, ""},
        {{"-q", "auth", "verify", "--json"}, json},
        // Dry-run mode changes nothing here: the read is sent.
        {{"--dry-run", "auth", "verify"}, ok_line},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        env.tracker.clear_requests();
        const auto result = env.run(c.args);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.out, c.out);
        const auto sent = env.tracker.requests();
        ASSERT_EQ(sent.size(), 1U);
        EXPECT_EQ(sent[0].target, k_me_target);
        EXPECT_EQ(sent[0].header("Authorization"), "Bearer " + std::string(fake::k_token));
    }
}

TEST_F(Verify, ConfigFileIsLabelledByItsPathAndUrlShownAsStored) {
    // Stored with a trailing '/', which the requests leave out.
    const auto file = env.home / "single.yml";
    test_support::write_file(
        file, "url: " + env.tracker.base_url() + "/\ntoken: " + std::string(fake::k_bob_token) + "\n");
    const auto result = env.run({"--config", file.string(), "auth", "verify"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "OK: authenticated as bob (Bob Builder) on " + env.tracker.base_url() + "/ (" +
                              file.string() + ").\n");
}

TEST_F(Verify, UserWithoutFullNameIsShownByLogin) {
    env.tracker.script("GET", "/api/users/me",
                       {fake::respond(200, R"({"id":"1-9","login":"svc","fullName":""})")});
    const auto result = env.run({"auth", "verify"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "OK: authenticated as svc on " + env.tracker.base_url() + " (instance 'work').\n");
}

TEST_F(Verify, Failures) {
    struct Case {
        std::string name;
        std::string config;
        std::vector<fake::Canned> script;
        std::string err;
        std::size_t requests;
    };
    const std::string url = env.tracker.base_url() + std::string(k_me_target);
    const std::vector<Case> cases = {
        {"rejected token",
         env.config_text("wrong"),
         {fake::respond(401, "who are you")},
         "Error: the tracker refused the token of instance 'work'; `ov auth login --base-url " +
             env.tracker.base_url() +
             " --instance work` replaces it\n\nCaused by:\n    0: verify token against /api/users/me\n    1: "
             "HTTP 401 from " +
             url + ": who are you\n",
         1},
        {"no token",
         "url: " + env.tracker.base_url() + "\n",
         {},
         "Error: url and token must be set; run 'ov auth login --base-url <url>'\n",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env.start_over("/api/users/me", c.script);
        test_support::write_file(env.instance("work"), c.config);
        const auto result = env.run({"auth", "verify"});
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(env.tracker.requests().size(), c.requests);
    }
}

}  // namespace
