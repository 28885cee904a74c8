#include <gtest/gtest.h>

#include <csignal>

#include <build/version.hpp>
#include <string>
#include <support/harness.hpp>
#include <support/skip.hpp>
#include <vector>

namespace {

using test_support::run_ov;
using test_support::RunOptions;

enum class Stream { out, err };

struct Case {
    std::string name;
    std::vector<std::string> args;
    std::map<std::string, std::optional<std::string>> env;
    int status;
    Stream stream;
    std::string first_line;
};

TEST(CliProcess, ExitStatusAndStream) {
    const std::string version_line = std::string("ov ") + build::k_version_text;
    const std::vector<Case> cases = {
        {"root help", {"--help"}, {}, 0, Stream::out, "Command-line interface for YouTrack"},
        {"help subcommand", {"help", "list"}, {}, 0, Stream::out, "List issues with optional filters"},
        {"short help of a leaf",
         {"issue", "tag", "add", "-h"},
         {},
         0,
         Stream::out,
         "Add a tag (creates the tag if it does not exist)"},
        {"version", {"--version"}, {}, 0, Stream::out, version_line},
        {"short version", {"-V"}, {}, 0, Stream::out, version_line},
        {"version despite an empty config variable",
         {"-V"},
         {{"ORVANTA_CONFIG", ""}},
         0,
         Stream::out,
         version_line},
        {"no argument", {}, {}, 2, Stream::err, "Command-line interface for YouTrack"},
        {"group alone", {"auth"}, {}, 2, Stream::err, "Authenticate against a YouTrack instance"},
        {"nested group alone", {"issue", "attachment"}, {}, 2, Stream::err, "Manage attachments on an issue"},
        {"no argument with the instance variable",
         {},
         {{"ORVANTA_INSTANCE", "x"}},
         2,
         Stream::err,
         "error: 'ov' requires a subcommand but one was not provided"},
        {"group with a global",
         {"issue", "--dry-run"},
         {},
         2,
         Stream::err,
         "error: 'ov issue' requires a subcommand but one was not provided"},
        {"empty config variable",
         {"list"},
         {{"ORVANTA_CONFIG", ""}},
         2,
         Stream::err,
         "error: a value is required for '--config <CONFIG>' but none was supplied"},
        {"bad number",
         {"list", "--top", "ten"},
         {},
         2,
         Stream::err,
         "error: invalid value 'ten' for '--top <TOP>': invalid digit found in string"},
        {"version below the root",
         {"list", "--version"},
         {},
         2,
         Stream::err,
         "error: unexpected argument '--version' found"},
        {"unknown help path",
         {"help", "nosuch"},
         {},
         2,
         Stream::err,
         "error: unrecognized subcommand 'nosuch'"},
        {"conflict",
         {"list", "--sprint", "y", "-q", "x"},
         {},
         2,
         Stream::err,
         "error: the argument '--sprint <SPRINT>' cannot be used with '--query <QUERY>'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = run_ov(c.args, RunOptions{.env = c.env});
        ASSERT_TRUE(result.exited());
        EXPECT_EQ(result.exit_code, c.status);
        const std::string& text = c.stream == Stream::out ? result.out : result.err;
        const std::string& other = c.stream == Stream::out ? result.err : result.out;
        EXPECT_EQ(text.substr(0, text.find('\n')), c.first_line) << text;
        EXPECT_EQ(other, "");
        // Parser outcomes never carry the program's own error report.
        EXPECT_EQ(result.err.find("Error: "), std::string::npos);
    }
}

TEST(CliProcess, UsageErrorIsTheWholeParserMessage) {
    auto result = run_ov({"config", "set", "a", "b", "--json"});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.err,
              "error: unexpected argument '--json' found\n\nUsage: ov config set [OPTIONS] <KEY> <VALUE>\n\n"
              "For more information, try '--help'.\n");
}

// Help and version are flags like the others: a value joined to them is a
// usage error, not a request for help or the version.
TEST(CliProcess, ValueJoinedToAFlagIsAUsageError) {
    struct FlagCase {
        std::string name;
        std::vector<std::string> args;
        std::string flag;
        std::string usage;
    };
    const std::vector<FlagCase> cases = {
        {"root --help", {"--help=x"}, "--help", "ov [OPTIONS] <COMMAND>"},
        {"root -h", {"-h=x"}, "--help", "ov [OPTIONS] <COMMAND>"},
        {"subcommand's --help",
         {"issue", "tag", "add", "--help=x"},
         "--help",
         "ov issue tag add [OPTIONS] <ISSUE_ID> <TAG>"},
        {"subcommand's -h", {"list", "-h=x"}, "--help", "ov list [OPTIONS]"},
        {"--version", {"--version=x"}, "--version", "ov [OPTIONS] <COMMAND>"},
        {"-V", {"-V=x"}, "--version", "ov [OPTIONS] <COMMAND>"},
        {"an ordinary flag, for the shape", {"--quiet=x", "list"}, "--quiet", "ov [OPTIONS] <COMMAND>"},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = run_ov(c.args);
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "error: unexpected value 'x' for '" + c.flag +
                                  "' found; no more were expected\n\nUsage: " + c.usage +
                                  "\n\nFor more information, try '--help'.\n");
    }
}

TEST(CliProcess, HelpColoursFollowTheTerminalAndEnvironment) {
    OV_LINUX_RUN_ONLY("colours on a pseudo-terminal, which is no Windows console");
    struct ColorCase {
        std::string name;
        std::vector<std::string> args;
        std::map<std::string, std::optional<std::string>> env;
        bool terminal;
        bool colored;
    };
    const std::vector<ColorCase> cases = {
        {"help on a terminal", {"--help"}, {{"TERM", "xterm"}}, true, true},
        {"help on a pipe", {"--help"}, {{"TERM", "xterm"}}, false, false},
        {"NO_COLOR on a terminal", {"--help"}, {{"TERM", "xterm"}, {"NO_COLOR", "1"}}, true, false},
        {"dumb terminal", {"--help"}, {{"TERM", "dumb"}}, true, false},
        {"forced on a pipe", {"--help"}, {{"CLICOLOR_FORCE", "1"}}, false, true},
        // Standard error stays a pipe under the harness's terminal.
        {"usage error on a pipe", {"--nosuch"}, {{"TERM", "xterm"}}, true, false},
        {"usage error forced", {"--nosuch"}, {{"CLICOLOR_FORCE", "1"}}, false, true},
    };
    for (const ColorCase& c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions options{.env = c.env};
        if (c.terminal) {
            options.terminal = test_support::Terminal{.columns = 80, .rows = 24, .on_stdin = false};
        }
        auto result = run_ov(c.args, options);
        const std::string& text = result.exit_code == 0 ? result.out : result.err;
        EXPECT_EQ(text.find('\x1b') != std::string::npos, c.colored) << text;
    }
}

TEST(CliProcess, HelpToAClosedPipeEndsBySigpipeSilently) {
    auto result = run_ov({"--help"}, RunOptions{.stdout_closed = true});
    if (test_support::windows_run()) {
        EXPECT_EQ(result.exit_code, 141);
    } else {
        EXPECT_EQ(result.signal, SIGPIPE);
    }
    EXPECT_EQ(result.err, "");
}

}  // namespace
