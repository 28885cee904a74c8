// The update's Windows facilities under Wine: starting the new build with
// captured and bounded output, writing it and swapping it in for the running
// program, and putting the old one back.
#include <gtest/gtest.h>

#include <chrono>
#include <commands/update.hpp>
#include <filesystem>
#include <optional>
#include <stand_in/stand_in.hpp>
#include <string>
#include <support/harness.hpp>
#include <support/platform/child.hpp>
#include <support/platform/files.hpp>
#include <support/platform/self.hpp>
#include <support/platform/self_replace.hpp>
#include <thread>
#include <vector>

#include "stand_in_program.hpp"
#include "update_smoke_test_cases.hpp"

namespace fs = std::filesystem;
namespace update = commands::update;
namespace platform = support::platform;

using update_test::stand_in_program;

namespace {

// Remove `exe`, a program that runs no more or is about to end: Windows
// frees its file only once every process started from it has ended, and
// the wait for that is bounded.
bool removed_once_free(const fs::path& exe) {
    for (int i = 0; i < 3000; ++i) {
        std::error_code ec;
        if (fs::remove(exe, ec)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

TEST(UpdateSmokeTestWindows, RunsTheProgramWithVersion) {
    test_support::TempDir dir;
    const std::string program = stand_in_program();
    const auto build = [&](const stand_in::Behaviour& behaviour) {
        return stand_in::with_behaviour(program, behaviour);
    };
    const update_test::SmokeTestCase cases[] = {
        {"banner", build({.out = "  ov 1.2.3 (x)  \r\n", .expected_args = "--version"}), "ov 1.2.3 (x)", ""},
        {"invalid UTF-8 replaced", build({.out = "ov \xFF", .expected_args = "--version"}), "ov \xEF\xBF\xBD",
         ""},
        {"no output", build({.out = "   \n", .expected_args = "--version"}), std::nullopt,
         "{exe} --version produced no output (expected the version banner)"},
        {"fails with a message",
         build({.err = " bad option \n", .exit_code = 3, .expected_args = "--version"}), std::nullopt,
         "{exe} --version exited with exit code: 3: bad option"},
        {"crash status in hexadecimal",
         build({.exit_code = static_cast<int>(0xC0000005u), .expected_args = "--version"}), std::nullopt,
         "{exe} --version exited with exit code: 0xc0000005: no stderr"},
    };
    // A space in the name: the command line must quote it.
    update_test::expect_smoke_tests(dir.path(), cases, "new build ", ".exe");
    update_test::expect_spawn_failure(dir / "missing.exe");
}

TEST(UpdateSmokeTestWindows, ChildThatOverstepsItsLimitsIsEnded) {
    test_support::TempDir dir;
    const std::string program = stand_in_program();
    struct Case {
        const char* name;
        stand_in::Behaviour behaviour;
        platform::ChildLimits limits;
        platform::Cut cut;
        std::string out;
    };
    const Case cases[] = {
        {"never ends",
         {.out = "ov", .expected_args = "--version", .then = stand_in::Then::hang},
         {std::chrono::milliseconds(500), 1 << 20, "ov"},
         platform::Cut::time,
         "ov"},
        {"prints for ever",
         {.out = "ov 1.2.3\n", .expected_args = "--version", .then = stand_in::Then::repeat},
         {std::chrono::seconds(60), 10},
         platform::Cut::output,
         "ov 1.2.3\no"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path exe = dir / ("build" + std::to_string(n++) + ".exe");
        test_support::write_file(exe, stand_in::with_behaviour(program, c.behaviour));
        const auto captured = platform::run_captured(exe, {"--version"}, c.limits);
        ASSERT_TRUE(captured.has_value()) << captured.error().message();
        EXPECT_EQ(captured->cut, c.cut);
        EXPECT_EQ(captured->out, c.out);
        EXPECT_FALSE(captured->success);
        // Ended, so its file is free again.
        EXPECT_TRUE(removed_once_free(exe));
    }
}

TEST(UpdateSmokeTestWindows, WhatTheChildStartedEndsWithItInEveryCase) {
    test_support::TempDir dir;
    const std::string program = stand_in_program();
    // Timed from when the child has printed; one that is not to be cut gets
    // all the time it could need.
    constexpr platform::ChildLimits k_cut_soon{std::chrono::milliseconds(500), 1 << 20, "ov"};
    constexpr platform::ChildLimits k_not_cut{std::chrono::seconds(60), 1 << 20, "ov"};
    struct Case {
        const char* name;
        stand_in::Then then;
        platform::ChildLimits limits;
        platform::Cut cut;
    };
    const Case cases[] = {
        {"ended, leaving it holding the output", stand_in::Then::leave_child_holding_output, k_cut_soon,
         platform::Cut::time},
        {"ended, leaving it on its own", stand_in::Then::leave_child_on_its_own, k_not_cut,
         platform::Cut::none},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path exe = dir / ("build" + std::to_string(n++) + ".exe");
        test_support::write_file(
            exe,
            stand_in::with_behaviour(program, {.out = "ov", .expected_args = "--version", .then = c.then}));
        const auto captured = platform::run_captured(exe, {"--version"}, c.limits);
        ASSERT_TRUE(captured.has_value()) << captured.error().message();
        EXPECT_EQ(captured->cut, c.cut);
        EXPECT_EQ(captured->out, "ov");
        EXPECT_EQ(captured->status, "exit code: 0");
        // The copy it started runs from the same file.
        EXPECT_TRUE(removed_once_free(exe)) << "the child's copy still runs";
    }
}

TEST(UpdateSwapWindows, OldProgramStepsAsideUntilItIsPutBack) {
    test_support::TempDir dir;
    const fs::path exe = dir / "ov.exe";
    const fs::path new_file = dir / "ov.new";
    test_support::write_file(exe, "old build");
    // A file left at the new name is replaced, not written through.
    test_support::write_file(new_file, "left over from an earlier try, longer than the new build");
    {
        auto file = platform::NewExecutable::create(new_file, exe);
        ASSERT_TRUE(file.has_value()) << file.error().message();
        EXPECT_TRUE(file->write("new ").has_value());
        EXPECT_TRUE(file->write("build").has_value());
        ASSERT_TRUE(file->finish().has_value());
    }
    EXPECT_EQ(test_support::read_file(new_file), "new build");

    // A moved-aside program of an earlier update is replaced as well.
    test_support::write_file(dir / "ov.exe.old", "older build");
    ASSERT_TRUE(platform::install_keeping_previous(new_file, exe).has_value());
    EXPECT_EQ(test_support::read_file(exe), "new build");
    EXPECT_EQ(test_support::read_file(dir / "ov.exe.old"), "old build");
    EXPECT_FALSE(fs::exists(new_file));
    EXPECT_EQ(platform::moved_aside_path(exe), dir / "ov.exe.old");

    ASSERT_TRUE(platform::restore_previous_executable(exe).has_value());
    EXPECT_EQ(test_support::read_file(exe), "old build");
    EXPECT_FALSE(fs::exists(dir / "ov.exe.old"));
}

TEST(UpdateSwapWindows, FailedSwapGivesTheOldProgramItsNameBack) {
    test_support::TempDir dir;
    const fs::path exe = dir / "ov.exe";
    test_support::write_file(exe, "old build");
    const auto result = platform::install_keeping_previous(dir / "missing.new", exe);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(test_support::read_file(exe), "old build");
    EXPECT_FALSE(fs::exists(dir / "ov.exe.old"));
}

TEST(UpdateSwapWindows, NewFileIsRemovedUnlessFinished) {
    test_support::TempDir dir;
    test_support::write_file(dir / "ov.exe", "old build");
    {
        auto file = platform::NewExecutable::create(dir / "ov.new", dir / "ov.exe");
        ASSERT_TRUE(file.has_value()) << file.error().message();
        EXPECT_TRUE(file->write("half a build").has_value());
    }
    EXPECT_FALSE(fs::exists(dir / "ov.new"));

    fs::create_directory(dir / "ov.new");
    const auto result = platform::NewExecutable::create(dir / "ov.new", dir / "ov.exe");
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(fs::is_directory(dir / "ov.new"));
}
