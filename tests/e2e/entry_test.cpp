#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <regex>
#include <support/harness.hpp>
#include <support/skip.hpp>

#include "tracker_session.hpp"

using test_support::run_ov;

TEST(EntryVersion, PrintsTheBuildsVersionText) {
    auto result = run_ov({"--version"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    const std::regex version(
        R"(ov [0-9]+\.[0-9]+\.[0-9]+ \(([0-9a-f]{12}|unknown), built [0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z\)
)");
    EXPECT_TRUE(std::regex_match(result.out, version)) << result.out;
}

// A reader that has gone away is normal use of a filter: the program ends
// at once by SIGPIPE, as `cat` does, without a report.
TEST(EntryOutput, ClosedStandardOutputEndsBySigpipeWithoutAReport) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"version", {"--version"}},
        {"help", {"--help"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = run_ov(c.args, {.stdout_closed = true});
        if (test_support::windows_run()) {
            // No such signal there: the status a shell shows for it instead.
            EXPECT_EQ(result.exit_code, 141);
        } else {
            EXPECT_EQ(result.signal, SIGPIPE);
            EXPECT_FALSE(result.exited());
        }
        EXPECT_EQ(result.err, "");
    }
}

// Any other failure to write standard output (here a full device) is still
// an internal failure with its report.
TEST(EntryOutput, OtherWriteFailuresAreInternalFailures) {
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    auto result = test_support::run_process(
        "/bin/sh",
        {"-c", "\"$0\" --version > /dev/full; echo \"status $?\"", test_support::ov_binary().string()});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "status 101\n");
    EXPECT_EQ(result.err,
              "internal failure: failed printing to stdout: No space left on device (os error 28)\n");
}

// A standard output the caller closed stays closed: the connection to the
// tracker must not take its descriptor and swallow the output, which would
// end with status 0 as if it had been shown.
TEST(EntryOutput, StandardOutputClosedByTheCallerIsAnInternalFailure) {
    OV_LINUX_RUN_ONLY(
        "a standard stream the caller closed, whose free descriptor a socket could take: Windows programs "
        "get handles, not the lowest free number");
    TrackerSession session(fake::fixture("basic"));
    const std::vector<std::string> commands[] = {{"board", "list"}, {"list", "--json"}};
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command.front());
        session.tracker.clear_requests();
        std::vector<std::string> args = {"-c", "exec \"$0\" \"$@\" >&-", test_support::ov_binary().string(),
                                         "--config", session.config_file().string()};
        args.insert(args.end(), command.begin(), command.end());
        const auto result = test_support::run_process("/bin/sh", args, {.home = session.home.path()});
        EXPECT_EQ(result.exit_code, 101);
        EXPECT_EQ(result.err,
                  "internal failure: failed printing to stdout: Bad file descriptor (os error 9)\n");
        EXPECT_FALSE(session.tracker.requests().empty());
    }
}

TEST(EntryErrorReport, FailedCommandPrintsTheReportAndExitsOne) {
    test_support::TempDir home;
    const auto missing = home / "missing.yml";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string pattern;
    };
    const Case cases[] = {
        {"one cause",
         {"--config", missing.string(), "config", "show"},
         "Error: config file not found at " + missing.string() +
             ", please run 'ov auth login --base-url <url>'\n\nCaused by:\n    [^\n]+\n"},
        {"numbered causes",
         {"--instance", "work", "config", "show"},
         "Error: load instance 'work' from [^\n]+config-work\\.yml\n\nCaused by:\n    0: config file not "
         "found at "
         "[^\n]+\n    1: [^\n]+\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = run_ov(c.args, {.home = home.path()});
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(std::regex_match(result.err, std::regex(c.pattern))) << result.err;
    }
}

TEST(EntryTable, FittedToTheTerminalWidthOnlyWhenItCanBeRead) {
    OV_LINUX_RUN_ONLY("the width of a pseudo-terminal, which is no Windows console");
    test_support::TempDir home;
    for (const char* name : {"dev", "production-eu-west-primary"}) {
        test_support::write_file(home / ".config/orvanta" / (std::string("config-") + name + ".yml"),
                                 "url: http://127.0.0.1:9\ntoken: t\n");
    }
    const std::string natural =
        "+---------+----------------------------+\n"
        "| DEFAULT | NAME                       |\n"
        "+======================================+\n"
        "|         | dev                        |\n"
        "|---------+----------------------------|\n"
        "|         | production-eu-west-primary |\n"
        "+---------+----------------------------+\n";
    struct Case {
        const char* name;
        std::optional<test_support::Terminal> terminal;
        std::string expected;
    };
    const Case cases[] = {
        {"not a terminal", std::nullopt, natural},
        {"terminal wide enough", test_support::Terminal{.columns = 40}, natural},
        {"terminal without a size", test_support::Terminal{.columns = 0, .rows = 0}, natural},
        {"narrow terminal", test_support::Terminal{.columns = 24},
         "+---------+------------+\n"
         "| DEFAULT | NAME       |\n"
         "+======================+\n"
         "|         | dev        |\n"
         "|---------+------------|\n"
         "|         | production |\n"
         "|         | -eu-west-p |\n"
         "|         | rimary     |\n"
         "+---------+------------+\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = run_ov({"auth", "list"}, {.home = home.path(), .terminal = c.terminal});
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.out, c.expected);
    }
}
