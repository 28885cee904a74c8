// POSIX only: the tests set the environment with setenv and redirect the
// standard streams' descriptors.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <support/log.hpp>
#include <vector>

using support::log::allows;
using support::log::choose_filter;
using support::log::Level;

namespace {

struct Event {
    Level level;
    const char* target;
};

// The events the program itself emits, by level and target.
const Event k_own_events[] = {
    {Level::warn, "ov::ov::api"},           {Level::info, "ov::ov::api"},
    {Level::debug, "ov::ov::client"},       {Level::debug, "ov::commands::list"},
    {Level::debug, "ov::commands::update"},
};

std::string describe(const Event& event) {
    return std::to_string(static_cast<int>(event.level)) + " " + event.target;
}

}  // namespace

TEST(LogFilter, ParsesDirectiveLists) {
    struct Case {
        const char* text;
        bool valid;
        std::size_t directives;
    };
    const Case cases[] = {
        {"debug", true, 1},
        {"ov=debug", true, 1},
        {"OV=DeBuG", true, 1},
        {"ov::ov::api=warn,ov=trace", true, 2},
        {",,ov=info,,", true, 1},
        {"", true, 0},
        {"ov=off", true, 1},
        {"ov=3", true, 1},
        {"ov", true, 1},
        {"ov=loud", false, 0},
        {"ov=", false, 0},
        {"=debug", false, 0},
        {"ov=debug,ov=nope", false, 0},
        {"ov = debug", false, 0},
        {"ov[span]=debug", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto filter = support::log::parse_filter(c.text);
        ASSERT_EQ(filter.has_value(), c.valid);
        if (filter) {
            EXPECT_EQ(filter->directives.size(), c.directives);
        }
    }
}

TEST(LogFilter, VerbosityCountWithoutVariable) {
    struct Case {
        std::uint8_t verbose;
        Level most_verbose_shown;
    };
    const Case cases[] = {
        {0, Level::warn}, {1, Level::info}, {2, Level::debug}, {3, Level::trace}, {255, Level::trace}};
    const Level levels[] = {Level::error, Level::warn, Level::info, Level::debug, Level::trace};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.verbose));
        const auto filter = choose_filter(std::nullopt, c.verbose);
        for (Level level : levels) {
            // Levels are declared from trace (most verbose) to error.
            const bool expected = static_cast<int>(level) >= static_cast<int>(c.most_verbose_shown);
            EXPECT_EQ(allows(filter, level, "ov::commands::list"), expected) << static_cast<int>(level);
            EXPECT_EQ(allows(filter, level, "ov"), expected) << static_cast<int>(level);
        }
        // Library targets stay off, and "ov" is a module path, not a text prefix.
        EXPECT_FALSE(allows(filter, Level::error, "hyper::client"));
        EXPECT_FALSE(allows(filter, Level::error, "ovx"));
    }
}

TEST(LogFilter, ValidVariableBeatsTheCount) {
    const auto filter = choose_filter("ov::ov::client=warn", 2);
    EXPECT_FALSE(allows(filter, Level::debug, "ov::ov::client"));
    EXPECT_TRUE(allows(filter, Level::warn, "ov::ov::client"));
    // Targets the variable does not name are off, whatever -vv says.
    EXPECT_FALSE(allows(filter, Level::warn, "ov::ov::api"));
}

TEST(LogFilter, InvalidVariableIsIgnoredAndTheCountDecides) {
    struct Case {
        const char* name;
        std::string value;
    };
    const Case cases[] = {
        {"one rejected directive among valid ones", "ov=trace,ov::ov::api=chatty"},
        {"not UTF-8", "ov=trace,\xff\xfe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto filter = choose_filter(c.value, 1);
        EXPECT_TRUE(allows(filter, Level::info, "ov::ov::api"));
        EXPECT_FALSE(allows(filter, Level::debug, "ov::ov::api"));
    }
}

TEST(LogFilter, EmptyVariableSilencesEverything) {
    for (const std::string value : {"", ",", ",,,"}) {
        SCOPED_TRACE(value);
        const auto filter = choose_filter(value, 3);
        EXPECT_FALSE(allows(filter, Level::error, "ov::ov::api"));
        EXPECT_FALSE(allows(filter, Level::warn, "ov::ov::api"));
        EXPECT_FALSE(allows(filter, Level::error, "other"));
    }
}

TEST(LogFilter, ThreeOrMoreVerboseShowNoMoreOwnEventsThanTwo) {
    const auto two = choose_filter(std::nullopt, 2);
    for (std::uint8_t count : {3, 4, 255}) {
        const auto more = choose_filter(std::nullopt, count);
        for (const Event& event : k_own_events) {
            SCOPED_TRACE(describe(event));
            EXPECT_TRUE(allows(two, event.level, event.target));
            EXPECT_EQ(allows(more, event.level, event.target), allows(two, event.level, event.target));
        }
    }
}

TEST(LogFilter, LongestMatchingTargetWins) {
    struct Case {
        const char* filter;
        Level level;
        const char* target;
        bool shown;
    };
    const Case cases[] = {
        {"ov=debug,ov::ov::api=warn", Level::info, "ov::ov::api", false},
        {"ov::ov::api=warn,ov=debug", Level::info, "ov::ov::api", false},
        {"ov=debug,ov::ov::api=warn", Level::debug, "ov::ov::client", true},
        {"ov::ov=error,ov=trace", Level::warn, "ov::ov::api", false},
        {"ov::ov=error,ov=trace", Level::warn, "ov::commands::list", true},
        {"info,ov=off", Level::error, "ov::ov::api", false},
        {"info,ov=off", Level::info, "hyper", true},
        {"ov=off,info", Level::info, "ovx", true},
        {"ov::ov::api=trace", Level::debug, "ov::ov::apis", false},
        {"ov", Level::trace, "ov::ov::api", true},
        {"ov=debug,ov=warn", Level::info, "ov", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + " " + c.target);
        EXPECT_EQ(allows(choose_filter(c.filter, 0), c.level, c.target), c.shown);
    }
}

TEST(LogColour, OnUnlessNoColorIsNonEmptyUnicode) {
    struct Case {
        const char* name;
        std::optional<std::string> no_color;
        bool colour;
    };
    const Case cases[] = {
        {"unset", std::nullopt, true}, {"empty", "", true},         {"set", "1", false},
        {"any text", "false", false},  {"not UTF-8", "\xff", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(support::log::colour_enabled(c.no_color), c.colour);
    }
}

TEST(LogLine, FullFormat) {
    using namespace std::chrono;
    const auto time = sys_days{year{2026} / 12 / 15} + hours{19} + minutes{13} + seconds{58} +
                      microseconds{123456} + nanoseconds{789};
    const std::vector<support::log::Field> fields{{"url", "http://x"}, {"attempt", "1"}};
    EXPECT_EQ(support::log::format_line(time, Level::debug, "ov::ov::client", "retrying GET", fields, false),
              "2026-12-15T19:13:58.123456Z DEBUG ov::ov::client: retrying GET url=http://x attempt=1\n");
    EXPECT_EQ(support::log::format_line(time, Level::debug, "ov::ov::client", "retrying GET", fields, true),
              "\x1b[2m2026-12-15T19:13:58.123456Z\x1b[0m \x1b[34mDEBUG\x1b[0m "
              "\x1b[2mov::ov::client\x1b[0m\x1b[2m:\x1b[0m retrying GET "
              "\x1b[3murl\x1b[0m\x1b[2m=\x1b[0mhttp://x \x1b[3mattempt\x1b[0m\x1b[2m=\x1b[0m1\n");
}

TEST(LogLine, FieldValuesAreShownEscaped) {
    const std::vector<support::log::Field> fields{{"summary", "\x1b]0;pwned\x07\r"},
                                                  {"name", "\xc2\x9b\x32J"}};
    EXPECT_EQ(support::log::format_line(std::chrono::system_clock::time_point{}, Level::warn,
                                        "ov::commands::list", "skipped", fields, false),
              "1970-01-01T00:00:00.000000Z  WARN ov::commands::list: skipped summary=\\x1b]0;pwned\\x07\\x0d "
              "name=\\u009b2J\n");
}

TEST(LogLine, LevelsAreRightAlignedAndColoured) {
    using namespace std::chrono;
    const auto time = sys_days{year{1970} / 1 / 1} + microseconds{5};
    struct Case {
        Level level;
        const char* plain;
        const char* coloured;
    };
    const Case cases[] = {
        {Level::trace, "TRACE", "\x1b[35mTRACE\x1b[0m"}, {Level::debug, "DEBUG", "\x1b[34mDEBUG\x1b[0m"},
        {Level::info, " INFO", "\x1b[32m INFO\x1b[0m"},  {Level::warn, " WARN", "\x1b[33m WARN\x1b[0m"},
        {Level::error, "ERROR", "\x1b[31mERROR\x1b[0m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(support::log::format_line(time, c.level, "ov", "m", {}, false),
                  std::string("1970-01-01T00:00:00.000005Z ") + c.plain + " ov: m\n");
        const std::string coloured = support::log::format_line(time, c.level, "ov", "m", {}, true);
        EXPECT_NE(coloured.find(std::string(" ") + c.coloured + " "), std::string::npos) << coloured;
    }
}

namespace {

// One run of the installed subscriber: the environment and -v count it is
// installed with, and the text it must write for `k_subscriber_events`
// (time stamps shown as "<time>").
struct SubscriberCase {
    const char* name;
    const char* ov_log;    // OV_LOG, or unset
    const char* no_color;  // NO_COLOR, or unset
    std::uint8_t verbose;
    std::string expected;
};

const std::vector<Event> k_subscriber_events{
    {Level::debug, "ov::ov::client"}, {Level::info, "ov::ov::api"}, {Level::warn, "ov::commands::list"}};

constexpr const char* k_output_variable = "OV_TEST_LOG_SUBSCRIBER_OUTPUT";

// The directory where the death-test children leave their log lines. The
// parent makes it and hands it down in the environment, so that a child
// that re-executes the test binary (the threadsafe style) writes where the
// parent reads.
std::filesystem::path output_directory() {
    if (const char* directory = std::getenv(k_output_variable)) {
        return directory;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "ov-log-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    ::setenv(k_output_variable, pattern.c_str(), 1);
    return pattern;
}

// In a death-test child: install the subscriber as `c` says, with standard
// error, where log lines go, sent to `output`, emit the events and exit.
// Only the file is compared afterwards, so nothing else the death-test
// machinery reads can spoil the check.
[[noreturn]] void emit_in_child(const SubscriberCase& c, const std::filesystem::path& output) {
    const auto set = [](const char* name, const char* value) {
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    };
    set("OV_LOG", c.ov_log);
    set("NO_COLOR", c.no_color);
    const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0) {
        std::_Exit(2);
    }
    support::log::init_tracing(c.verbose);
    for (const Event& event : k_subscriber_events) {
        support::log::emit(event.level, event.target, "event", {{"at", event.target}});
    }
    std::_Exit(0);
}

std::string read_with_times_hidden(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    static const std::regex k_time("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{6}Z");
    return std::regex_replace(text, k_time, "<time>");
}

}  // namespace

// The real install, from the environment, in a child process of its own
// each time: the subscriber can be installed only once per process. The
// threadsafe style starts every child from a fresh process, so nothing of
// earlier tests (threads, held locks, an installed subscriber) is inherited.
TEST(LogSubscriber, WritesOnlyWhatTheInstalledFilterLetsThrough) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<SubscriberCase> cases = {
        {"valid variable beats -vv", "ov::ov::api=info", "1", 2,
         "<time>  INFO ov::ov::api: event at=ov::ov::api\n"},
        {"empty variable silences everything", "", nullptr, 2, ""},
        {"count decides without the variable", nullptr, "yes", 1,
         "<time>  INFO ov::ov::api: event at=ov::ov::api\n"
         "<time>  WARN ov::commands::list: event at=ov::commands::list\n"},
        {"invalid variable ignored, empty NO_COLOR keeps colours", "ov=bogus", "", 0,
         "\x1b[2m<time>\x1b[0m \x1b[33m WARN\x1b[0m \x1b[2mov::commands::list\x1b[0m\x1b[2m:\x1b[0m event "
         "\x1b[3mat\x1b[0m\x1b[2m=\x1b[0mov::commands::list\n"},
    };
    const std::filesystem::path directory = output_directory();
    ASSERT_FALSE(directory.empty());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EXIT(emit_in_child(cases[i], directory / std::to_string(i)), testing::ExitedWithCode(0), "");
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(read_with_times_hidden(directory / std::to_string(i)), cases[i].expected);
    }
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    ::unsetenv(k_output_variable);
}

TEST(LogSubscriber, SecondInstallIsAnInternalFailure) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            support::log::init_tracing(0);
            support::log::init_tracing(0);
        },
        testing::ExitedWithCode(101), "^Unable to install global subscriber: ");
}

TEST(LogSubscriber, NothingIsEnabledBeforeInstall) {
    EXPECT_FALSE(support::log::enabled(Level::error, "ov"));
}
