#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <support/log.hpp>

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
    {Level::warn, "ov::ov::api"},        {Level::info, "ov::ov::api"},
    {Level::debug, "ov::ov::client"},    {Level::debug, "ov::commands::list"},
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
    const Case cases[] = {{0, Level::warn}, {1, Level::info}, {2, Level::debug}, {3, Level::trace}, {255, Level::trace}};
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
        {"unset", std::nullopt, true},
        {"empty", "", true},
        {"set", "1", false},
        {"any text", "false", false},
        {"not UTF-8", "\xff", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(support::log::colour_enabled(c.no_color), c.colour);
    }
}

TEST(LogLine, FullFormat) {
    using namespace std::chrono;
    const auto time = sys_days{year{2026} / 12 / 15} + hours{19} + minutes{13} + seconds{58} + microseconds{123456} +
                      nanoseconds{789};
    const std::vector<support::log::Field> fields{{"url", "http://x"}, {"attempt", "1"}};
    EXPECT_EQ(support::log::format_line(time, Level::debug, "ov::ov::client", "retrying GET", fields, false),
              "2026-12-15T19:13:58.123456Z DEBUG ov::ov::client: retrying GET url=http://x attempt=1\n");
    EXPECT_EQ(support::log::format_line(time, Level::debug, "ov::ov::client", "retrying GET", fields, true),
              "\x1b[2m2026-12-15T19:13:58.123456Z\x1b[0m \x1b[34mDEBUG\x1b[0m "
              "\x1b[2mov::ov::client\x1b[0m\x1b[2m:\x1b[0m retrying GET "
              "\x1b[3murl\x1b[0m\x1b[2m=\x1b[0mhttp://x \x1b[3mattempt\x1b[0m\x1b[2m=\x1b[0m1\n");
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

// In a death-test child: install the subscriber from `ov_log` / `no_color`
// and -v `verbose`, send standard output to standard error (what a death
// test can match), emit the events and exit.
[[noreturn]] void emit_in_child(const char* ov_log, const char* no_color, std::uint8_t verbose,
                                const std::vector<Event>& events) {
    if (ov_log != nullptr) {
        ::setenv("OV_LOG", ov_log, 1);
    } else {
        ::unsetenv("OV_LOG");
    }
    if (no_color != nullptr) {
        ::setenv("NO_COLOR", no_color, 1);
    } else {
        ::unsetenv("NO_COLOR");
    }
    ::dup2(2, 1);
    support::log::init_tracing(verbose);
    for (const Event& event : events) {
        support::log::emit(event.level, event.target, "event", {{"at", event.target}});
    }
    std::_Exit(0);
}

}  // namespace

TEST(LogSubscriber, WritesOnlyWhatTheInstalledFilterLetsThrough) {
    const std::vector<Event> events{{Level::debug, "ov::ov::client"}, {Level::info, "ov::ov::api"},
                                    {Level::warn, "ov::commands::list"}};
    EXPECT_EXIT(emit_in_child("ov::ov::api=info", "1", 2, events), testing::ExitedWithCode(0),
                "^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{6}Z  INFO ov::ov::api: event "
                "at=ov::ov::api\n$");
    EXPECT_EXIT(emit_in_child("", nullptr, 2, events), testing::ExitedWithCode(0), "^$");
    EXPECT_EXIT(emit_in_child("ov=bogus", "", 0, events), testing::ExitedWithCode(0),
                "^\x1b\\[2m[^\x1b]+\x1b\\[0m \x1b\\[33m WARN\x1b\\[0m \x1b\\[2mov::commands::list\x1b\\[0m[^\n]*\n$");
}

TEST(LogSubscriber, SecondInstallIsAnInternalFailure) {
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
