// The login's token check against a tracker that accepts the connection and
// then sends nothing: given up on, not waited for ever.
#include <gtest/gtest.h>

#include <fake_registry/fake_registry.hpp>
#include <filesystem>
#include <string>
#include <support/harness.hpp>
#include <support/skip.hpp>

TEST(LoginCheck, TrackerThatSendsNothingIsGivenUpOn) {
    OV_LINUX_RUN_ONLY("the token is typed at the prompt on a pseudo-terminal, which is no Windows console");
    // A server that takes the request and never answers it.
    fake::FakeRegistry silent;
    silent.put("/api/users/me", {.stall = fake::Stall::get_answer});
    silent.start();
    test_support::TempDir home;
    const std::string url = silent.base_url() + "/api/users/me?fields=login,fullName";
    const auto result =
        test_support::run_ov({"auth", "login", "--base-url", silent.base_url(), "--instance", "work"},
                             {.env = {{"OV_TEST_PLAIN_STALL_SECONDS", "2"}},
                              .home = home.path(),
                              .stdin_text = "t\n",
                              .stdin_after = "API token: ",
                              .terminal = test_support::Terminal{}});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err,
              "Error: GET " + url +
                  "\n\nCaused by:\n    0: Timeout was reached\n    1: Operation too slow. Less than 1 "
                  "bytes/sec transferred the last 2 seconds\n");
    ASSERT_EQ(silent.requests().size(), 1U);
    EXPECT_EQ(silent.requests()[0].header("Authorization"), "Bearer t");
    EXPECT_FALSE(std::filesystem::exists(home / ".config" / "orvanta"));
}
