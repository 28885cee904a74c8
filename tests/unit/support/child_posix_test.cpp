// Running a child with its output captured and its time and output bounded
// (the Windows form is in tests/unit/commands/update_windows_test.cpp).

#include <gtest/gtest.h>

#include <support/harness.hpp>
#include <support/platform/child.hpp>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using support::platform::ChildLimits;
using support::platform::Cut;
using support::platform::run_captured;

namespace {

// Far longer than any case here takes unless it is ended.
constexpr ChildLimits k_roomy{std::chrono::seconds(60), 1 << 20};

fs::path script(const test_support::TempDir& dir, const std::string& name, const std::string& body) {
    const fs::path path = dir / name;
    test_support::write_file(path, "#!/bin/sh\n" + body + "\n");
    fs::permissions(path, fs::perms(0755));
    return path;
}

// The contents of `path`, or nothing when it cannot be read.
std::string read_if_there(const fs::path& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(ChildCapture, EndsAChildThatOverstepsItsLimits) {
    test_support::TempDir dir;
    struct Case {
        const char* name;
        std::string body;
        ChildLimits limits;
        Cut cut;
        std::string out;  // what was kept of standard output
    };
    const Case cases[] = {
        {"within its limits", "printf 'ov 1'; printf 'oops' >&2; exit 3", k_roomy, Cut::none, "ov 1"},
        // The shell waits for sleep, which holds the output open: ending the
        // shell alone would not end the wait. Timed once it has printed, so
        // what it printed is there however slowly it starts.
        {"never ends",
         "printf 'ov'; sleep 600",
         {std::chrono::milliseconds(200), 1 << 20, "ov"},
         Cut::time,
         "ov"},
        // Not cut while it takes longer than its time to show that it runs.
        {"timed once it has shown it runs",
         "sleep 1; printf 'ov'; sleep 600",
         {std::chrono::milliseconds(200), 1 << 20, "ov"},
         Cut::time,
         "ov"},
        {"closes its output and never ends",
         "exec >&- 2>&-; sleep 600",
         {std::chrono::milliseconds(200), 1 << 20},
         Cut::time,
         ""},
        {"prints for ever", "yes 'ov 1.2.3'", {std::chrono::seconds(60), 10}, Cut::output, "ov 1.2.3\no"},
        {"prints for ever on stderr", "yes 'ov 1.2.3' >&2", {std::chrono::seconds(60), 10}, Cut::output, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto captured = run_captured(script(dir, "prog" + std::to_string(n++), c.body), {}, c.limits);
        ASSERT_TRUE(captured.has_value()) << captured.error().message();
        EXPECT_EQ(captured->cut, c.cut);
        EXPECT_EQ(captured->out, c.out);
        EXPECT_EQ(captured->success, false);
        if (c.cut == Cut::none) {
            EXPECT_EQ(captured->err, "oops");
            EXPECT_EQ(captured->status, "exit status: 3");
        } else {
            EXPECT_EQ(captured->status, "signal: 9 (SIGKILL)");
        }
    }
}

TEST(ChildCapture, WhatTheChildStartedEndsWithItInEveryCase) {
    // Timed from when the child has printed "started"; one that is not to be
    // cut gets all the time it could need.
    constexpr ChildLimits k_cut_soon{std::chrono::milliseconds(200), 1 << 20, "started"};
    constexpr ChildLimits k_not_cut{std::chrono::seconds(60), 1 << 20, "started"};
    struct Case {
        const char* name;
        std::string body;  // {pid} for the file that takes the grandchild's id
        ChildLimits limits;
        Cut cut;
        std::string status;
    };
    const Case cases[] = {
        {"cut while it waits for it", "sleep 600 & echo $! > {pid}; printf started; wait", k_cut_soon,
         Cut::time, "signal: 9 (SIGKILL)"},
        // The child has ended, and is reaped, before the cut.
        {"ended, leaving it holding the output", "sleep 600 & echo $! > {pid}; printf started", k_cut_soon,
         Cut::time, "exit status: 0"},
        {"ended, leaving it on its own", "sleep 600 >/dev/null 2>&1 & echo $! > {pid}; printf started",
         k_not_cut, Cut::none, "exit status: 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::TempDir dir;
        const fs::path pid_file = dir / "grandchild";
        std::string body = c.body;
        body.replace(body.find("{pid}"), 5, "'" + pid_file.string() + "'");
        const auto captured = run_captured(script(dir, "prog", body), {}, c.limits);
        ASSERT_TRUE(captured.has_value()) << captured.error().message();
        EXPECT_EQ(captured->cut, c.cut);
        EXPECT_EQ(captured->status, c.status);
        EXPECT_EQ(captured->out, "started");
        const pid_t grandchild = std::stoi(test_support::read_file(pid_file));
        // Ended by the same signal; whoever inherits it reaps it in its own
        // time, so a zombie counts as gone (as does another program that
        // took its number since), and the wait is bounded.
        const auto gone = [&] {
            const std::string stat = read_if_there("/proc/" + std::to_string(grandchild) + "/stat");
            const std::size_t name_end = stat.rfind(')');
            return name_end == std::string::npos || stat.substr(name_end + 2, 1) == "Z" ||
                   stat.find("(sleep)") == std::string::npos;
        };
        for (int i = 0; i < 3000 && !gone(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(gone()) << "the grandchild " << grandchild << " still runs";
        if (!gone()) {
            ::kill(grandchild, SIGKILL);
        }
    }
}

TEST(ChildCapture, InterruptEndsTheChildInsteadOfThisProgram) {
    test_support::TempDir dir;
    const fs::path started = dir / "started";
    // The child says it runs (so the interrupt handling is in place), then
    // waits for ever; the interrupt comes from another thread.
    std::thread interrupter([&] {
        for (int i = 0; i < 3000 && !fs::exists(started); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(::getpid(), SIGTERM);
    });
    const auto captured =
        run_captured(script(dir, "prog", "touch '" + started.string() + "'; sleep 600"), {}, k_roomy);
    interrupter.join();
    ASSERT_TRUE(captured.has_value()) << captured.error().message();
    EXPECT_EQ(captured->cut, Cut::interrupt);
    EXPECT_FALSE(captured->success);
}
