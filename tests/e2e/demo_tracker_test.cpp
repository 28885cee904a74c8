// What the demo tracker prints once it serves: its address on the line that
// scripts read, then the token a newcomer logs in with.

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <fake_tracker/fake_tracker.hpp>
#include <filesystem>
#include <string>
#include <support/harness.hpp>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path demo_tracker_binary() {
    return test_support::ov_binary().parent_path() / "tools" / "demo_tracker" / "demo_tracker";
}

// Start the demo tracker with `args`, read its first line, stop it with
// SIGTERM and print that line and whatever else it printed. The tracker
// writes its start lines at once, so the rest is there before it is stopped.
test_support::RunResult start_lines(const std::vector<std::string>& args) {
    const std::string script =
        "exec 3< <(exec \"$@\")\n"
        "tracker=$!\n"
        "IFS= read -r line <&3 || exit 3\n"
        "printf '%s\\n' \"$line\"\n"
        "kill -TERM \"$tracker\"\n"
        "cat <&3\n"
        "wait \"$tracker\"\n";
    std::vector<std::string> argv = {"-c", script, "start-lines", demo_tracker_binary().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return test_support::run_process("/bin/bash", argv, {.timeout = std::chrono::seconds(60)});
}

// Whether `line` is "listening on http://127.0.0.1:{port}\n".
bool is_listening_line(const std::string& line) {
    const std::string prefix = "listening on http://127.0.0.1:";
    if (!line.starts_with(prefix) || !line.ends_with("\n") || line.size() < prefix.size() + 2) {
        return false;
    }
    for (std::size_t i = prefix.size(); i + 1 < line.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(line[i])) == 0) {
            return false;
        }
    }
    return true;
}

TEST(DemoTracker, PrintsItsAddressAndThenTheTokenOfItsUser) {
    test_support::TempDir dir;
    // Seeds whose first user is alice, with another user's token first and with that one alone.
    fake::Json seed = fake::minimal_seed();
    seed["users"].push_back({{"id", "1-9"}, {"login", "zoe"}, {"fullName", "Zoe"}});
    seed["tokens"] = {{"perm:zoe", "zoe"}, {std::string(fake::k_token), std::string(fake::k_login)}};
    test_support::write_file(dir / "other_first.json", seed.dump());
    seed["tokens"] = {{"perm:zoe", "zoe"}};
    test_support::write_file(dir / "without_token.json", seed.dump());

    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::string after_address;
    };
    const Case cases[] = {
        {"the demo data set", {"--port", "0"}, "token: perm:ZGFuYQ==.ZGVtbw==.DemoTokenForDana\n"},
        {"a token given", {"--token", "perm:my-own", "--issues", "3"}, "token: perm:my-own\n"},
        {"a seed: its first user's token",
         {"--seed", (dir / "other_first.json").string()},
         "token: " + std::string(fake::k_token) + "\n"},
        {"a seed with no token of its first user", {"--seed", (dir / "without_token.json").string()}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test_support::RunResult run = start_lines(c.args);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const auto first_end = run.out.find('\n');
        ASSERT_NE(first_end, std::string::npos) << run.out;
        EXPECT_TRUE(is_listening_line(run.out.substr(0, first_end + 1))) << run.out;
        EXPECT_EQ(run.out.substr(first_end + 1), c.after_address);
    }
}

// A port another demo tracker listens on is refused: the two would share it,
// each answering some of the requests from its own data.
TEST(DemoTracker, RefusesAPortInUse) {
    const std::string script =
        "exec 3< <(exec \"$1\" --port 0)\n"
        "first=$!\n"
        "IFS= read -r line <&3 || exit 3\n"
        "port=${line##*:}\n"
        "\"$1\" --port \"$port\" 2>&1\n"
        "echo \"status $?\"\n"
        "kill -TERM \"$first\"\n"
        "wait \"$first\"\n"
        "echo \"$port\" >&2\n";
    const test_support::RunResult run =
        test_support::run_process("/bin/bash", {"-c", script, "port-in-use", demo_tracker_binary().string()},
                                  {.timeout = std::chrono::seconds(60)});
    EXPECT_EQ(run.exit_code, 0);
    const std::string port = run.err.substr(0, run.err.find('\n'));
    EXPECT_EQ(run.out, "demo_tracker: port " + port +
                           " of 127.0.0.1 is in use; --port 0 picks a free one\n"
                           "status 1\n");
}

}  // namespace
