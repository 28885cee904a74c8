// The tour that scripts/run.sh ends with (scripts/tour.sh), run over the
// built tree: it must get through every step against the demo tracker, fail
// when a step fails, and leave no tracker or temporary directory behind.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <support/harness.hpp>
#include <support/skip.hpp>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::RunResult;
using test_support::TempDir;

const std::vector<std::string> k_headings = {
    "==> ov list\n",
    "==> ov search checkout\n",
    "==> ov sprint current\n",
    "==> ov project states WEB\n",
    "==> ov user me\n",
    "==> ov work check\n",
    "==> ov issue inspect APP-12\n",
    "==> ov issue attachment list APP-12\n",
    "==> ov --dry-run issue create --project WEB --summary Gift cards at checkout\n",
    "==> ov issue comment WEB-102 The carrier API gives the estimate.\n",
    "==> ov issue set-state APP-13 Doing\n",
    "==> ov issue daily-sync WEB-105 --minutes 30 --work Drafted the notes --state In Progress\n",
    "==> ov --dry-run issue delete WEB-107\n",
};

fs::path build_dir() { return test_support::ov_binary().parent_path(); }

// Run the tour over `build` with its temporary directory made under `tmp`.
RunResult run_tour(const fs::path& build, const TempDir& tmp) {
    const fs::path script = test_support::source_dir() / "scripts" / "tour.sh";
    std::map<std::string, std::optional<std::string>> env{{"TMPDIR", tmp.path().string()}};
    if (test_support::windows_run() && build == build_dir()) {
        // The tour of ov.exe under Wine, with the demo tracker of this tree.
        env["OV_TOUR_RUNNER"] = std::getenv("OV_E2E_WINE");
        env["OV_TOUR_OV"] = std::getenv("OV_E2E_EXE");
    }
    return test_support::run_process("/bin/bash", {script.string(), build.string()},
                                     {.env = std::move(env), .timeout = std::chrono::seconds(120)});
}

// The tracker's process id from the tour's "... (pid N)" line.
std::optional<pid_t> tracker_pid(const std::string& out) {
    const std::string marker = "(pid ";
    const auto at = out.find(marker);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    try {
        return static_cast<pid_t>(std::stol(out.substr(at + marker.size())));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Whether `pid` is a live process (a zombie is not).
bool alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) {
        return false;
    }
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// The tracker the tour started is gone; a leaked one is killed here.
void expect_tracker_stopped(const RunResult& run) {
    const auto pid = tracker_pid(run.out);
    ASSERT_TRUE(pid.has_value()) << run.out;
    for (int i = 0; i < 100 && alive(*pid); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (alive(*pid)) {
        ::kill(*pid, SIGKILL);
        ADD_FAILURE() << "the demo tracker (pid " << *pid << ") was left running";
    }
}

// Nothing is left in the tour's temporary directory.
void expect_nothing_left(const TempDir& tmp) {
    std::string left;
    for (const auto& entry : fs::directory_iterator(tmp.path())) {
        const std::string name = entry.path().filename().string();
        // Wine keeps a directory of its own in TMPDIR while its server runs.
        if (test_support::windows_run() && name.starts_with("wine-")) {
            continue;
        }
        left += name + " ";
    }
    EXPECT_EQ(left, "");
}

// Each step's heading, in order; `with_output`: followed by some output.
void expect_steps(const std::string& out, bool with_output) {
    std::size_t from = 0;
    for (std::size_t i = 0; i < k_headings.size(); ++i) {
        SCOPED_TRACE(k_headings[i]);
        const auto at = out.find(k_headings[i], from);
        ASSERT_NE(at, std::string::npos) << out;
        from = at + k_headings[i].size();
        if (with_output) {
            const auto end = i + 1 < k_headings.size() ? out.find(k_headings[i + 1], from) : out.size();
            const std::string section = out.substr(from, end - from);
            EXPECT_NE(section.find_first_not_of(" \n"), std::string::npos) << "no output";
        }
    }
}

TEST(Tour, RunsEveryStepAgainstTheDemoTracker) {
    TempDir tmp;
    const RunResult run = run_tour(build_dir(), tmp);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    expect_steps(run.out, true);
    expect_tracker_stopped(run);
    expect_nothing_left(tmp);
}

TEST(Tour, AFailingStepFailsTheTourAfterTheRestAndStillCleansUp) {
    OV_LINUX_RUN_ONLY("the failing ov is a shell script");
    // A build tree whose ov fails `user me` and runs everything else.
    TempDir build;
    fs::create_directories(build / "tools" / "demo_tracker");
    fs::create_symlink(build_dir() / "tools" / "demo_tracker" / "demo_tracker",
                       build / "tools" / "demo_tracker" / "demo_tracker");
    test_support::write_file(build / "ov",
                             "#!/bin/bash\n"
                             "if [ \"$3 $4\" = \"user me\" ]; then echo broken >&2; exit 3; fi\n"
                             "exec '" +
                                 test_support::ov_binary().string() + "' \"$@\"\n");
    fs::permissions(build / "ov", fs::perms::owner_all);

    TempDir tmp;
    const RunResult run = run_tour(build.path(), tmp);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("broken\ntour: 'ov user me' failed with exit status 3\n"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("tour: 1 command(s) failed: ov user me; "), std::string::npos) << run.err;
    expect_steps(run.out, false);
    expect_tracker_stopped(run);
    expect_nothing_left(tmp);
}

}  // namespace
