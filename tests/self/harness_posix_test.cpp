// The process and pseudo-terminal harness of the end-to-end tests; POSIX only,
// as the harness is (the Windows build has its temporary directories and
// file helpers alone).

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <support/harness.hpp>
#include <vector>

using test_support::run_process;
using test_support::RunOptions;

namespace {

test_support::RunResult shell(const std::string& script, RunOptions options = {}) {
    return run_process("/bin/sh", {"-c", script}, std::move(options));
}

}  // namespace

TEST(Harness, StartsFromAMinimalEnvironment) {
    ::setenv("ORVANTA_INSTANCE", "leaked", 1);
    test_support::TempDir home;
    auto result =
        shell("echo \"$HOME|$XDG_CONFIG_HOME|${ORVANTA_INSTANCE-unset}|${EXTRA}|${PATH:+path}\"; pwd",
              {.env = {{"EXTRA", "x"}}, .home = home.path()});
    ::unsetenv("ORVANTA_INSTANCE");
    EXPECT_EQ(result.exit_code, 0);
    std::string home_text = home.path().string();
    EXPECT_EQ(result.out, home_text + "|" + home_text + "/.config|unset|x|path\n" + home_text + "\n");
}

// A sanitizer build's options reach the children, so their reports count.
TEST(Harness, HandsSanitizerOptionsOn) {
    const std::vector<std::string> names = {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"};
    std::vector<std::optional<std::string>> saved;
    for (const std::string& name : names) {
        const char* value = std::getenv(name.c_str());
        saved.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        ::setenv(name.c_str(), (name + "-value").c_str(), 1);
    }
    const auto result = shell("echo \"$ASAN_OPTIONS|$UBSAN_OPTIONS|$LSAN_OPTIONS\"");
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (saved[i]) {
            ::setenv(names[i].c_str(), saved[i]->c_str(), 1);
        } else {
            ::unsetenv(names[i].c_str());
        }
    }
    EXPECT_EQ(result.out, "ASAN_OPTIONS-value|UBSAN_OPTIONS-value|LSAN_OPTIONS-value\n");
}

TEST(Harness, RemovesVariablesSetToNullopt) {
    auto result = shell("echo \"${XDG_CONFIG_HOME-unset}\"", {.env = {{"XDG_CONFIG_HOME", std::nullopt}}});
    EXPECT_EQ(result.out, "unset\n");
}

TEST(Harness, SeparatesStreamsAndReportsStatus) {
    auto result = shell("printf out; printf err >&2; exit 3");
    EXPECT_EQ(result.out, "out");
    EXPECT_EQ(result.err, "err");
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_EQ(result.signal, 0);
    EXPECT_FALSE(result.timed_out);
}

TEST(Harness, FeedsStandardInputThenEndOfInput) {
    struct Case {
        const char* name;
        std::optional<std::string> text;
        std::string expected;
    };
    const Case cases[] = {
        {"no input", std::nullopt, ""},
        {"one line", "yes\n", "yes\n"},
        {"large input", std::string(300000, 'a'), std::string(300000, 'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = shell("cat", {.stdin_text = c.text});
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.out, c.expected);
    }
}

TEST(Harness, TerminalHasTheWindowSizeAndPassesBytesUnchanged) {
    auto result = shell("test -t 0 && test -t 1 && ! test -t 2 && stty size && printf 'a\\nb'",
                        {.terminal = test_support::Terminal{.columns = 47, .rows = 13}});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "13 47\na\nb");
}

TEST(Harness, TypesIntoTheTerminalWithoutEcho) {
    auto result =
        shell("printf 'answer? '; read line; echo \"got <$line>\"; read more || echo eof",
              {.stdin_text = "yes\n", .stdin_after = "answer? ", .terminal = test_support::Terminal{}});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "answer? got <yes>\neof\n");
}

TEST(Harness, ControllingTerminalIsAvailable) {
    auto result = shell("echo hi > /dev/tty", {.terminal = test_support::Terminal{}});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "hi\n");
}

TEST(Harness, ClosedStandardOutputFailsWrites) {
    // The shell's own SIGPIPE disposition is the default one: it dies by the signal.
    auto result = shell("echo lost", {.stdout_closed = true});
    EXPECT_EQ(result.signal, SIGPIPE);
    EXPECT_FALSE(result.exited());
}

TEST(Harness, KillsAChildThatOutlivesTheTimeOut) {
    auto result = shell("exec sleep 30", {.timeout = std::chrono::milliseconds(200)});
    EXPECT_TRUE(result.timed_out);
    EXPECT_EQ(result.signal, SIGKILL);
}

TEST(Harness, TempDirIsRemovedWithItsContents) {
    std::filesystem::path kept;
    {
        test_support::TempDir dir;
        kept = dir.path();
        test_support::write_file(dir / "a/b.txt", "text");
        EXPECT_EQ(test_support::read_file(dir / "a/b.txt"), "text");
    }
    EXPECT_FALSE(std::filesystem::exists(kept));
}
