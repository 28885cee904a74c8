#pragma once

// Running the built `ov` executable (or any program) as a child process with a
// controlled environment, for the end-to-end tests.
//
//     test_support::TempDir home;
//     auto result = test_support::run_ov({"config", "show"}, {.home = home.path()});
//     EXPECT_EQ(result.exit_code, 0);
//     EXPECT_EQ(result.out, "...");
//
// The child starts from a minimal environment: PATH (the test's own), HOME =
// the home directory and XDG_CONFIG_HOME = <home>/.config, then the entries of
// RunOptions::env are applied on top (a std::nullopt value removes a
// variable, so `{"XDG_CONFIG_HOME", std::nullopt}` tests the HOME fallback).
// Nothing else of the test's environment leaks in: no proxies, no
// ORVANTA_* variables, no OV_LOG, no NO_COLOR.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace test_support {

// A fresh directory under the system's temporary directory, removed with all
// its contents when the object is destroyed.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    TempDir(TempDir&& other) noexcept;
    TempDir& operator=(TempDir&& other) noexcept;

    const std::filesystem::path& path() const { return path_; }
    // `path() / relative`.
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

  private:
    std::filesystem::path path_;
};

// Write `contents` to `path` (creating parent directories), replacing the file.
void write_file(const std::filesystem::path& path, const std::string& contents);
// The whole contents of `path`; fails the current test (and returns "") when it cannot be read.
std::string read_file(const std::filesystem::path& path);
// The names of the entries of the directory `dir`.
std::set<std::string> entry_names(const std::filesystem::path& dir);
// The permission bits of `path` (0, and a failure of the current test, when
// they cannot be read).
unsigned mode_of(const std::filesystem::path& path);

// A pseudo-terminal for the child, with a window size. Standard output (and,
// unless `on_stdin` is false, standard input) is the terminal's slave side;
// the child becomes a session leader with the terminal as its controlling
// terminal, so it can also open /dev/tty. Standard error stays a separate pipe.
// Echo and output processing are switched off, so `RunResult::out` holds
// exactly the bytes the child wrote (no "\r\n" translation, no echoed input).
struct Terminal {
    std::uint16_t columns = 80;
    std::uint16_t rows = 24;
    bool on_stdin = true;
    // Leave echo on, as a user's terminal has it: typed input then shows in
    // `RunResult::out` unless the child turns echo off.
    bool echo = false;
};

struct RunOptions {
    // Variables set (or, with std::nullopt, removed) after the minimal environment.
    std::map<std::string, std::optional<std::string>> env{};
    // HOME (XDG_CONFIG_HOME is <home>/.config). When unset, a fresh temporary
    // directory is made for this run and removed afterwards.
    std::optional<std::filesystem::path> home{};
    // Working directory of the child; the home directory when unset.
    std::optional<std::filesystem::path> cwd{};
    // Bytes fed to standard input, followed by end of input. When unset,
    // standard input is at end of input from the start. With a terminal on
    // stdin the text is typed into the terminal, followed by end-of-input
    // characters.
    std::optional<std::string> stdin_text{};
    // With stdin_text: hold the text back until the child's standard output or
    // standard error contains this text (for example a prompt).
    std::optional<std::string> stdin_after{};
    // Called once, just before the first byte of stdin_text goes to the
    // child (after stdin_after has shown): for what changes while the child
    // waits for its input, such as a file another run changes meanwhile.
    std::function<void()> before_input{};
    std::optional<Terminal> terminal{};
    // Without a terminal: the child starts a session of its own, so it has no
    // controlling terminal (opening /dev/tty fails) whatever the test runs in.
    bool detached = false;
    // Standard output is a pipe whose reading end is already closed when the
    // child starts: every write to it fails (EPIPE, or SIGPIPE when not ignored).
    bool stdout_closed = false;
    // Run the child under this user id, with the same group id and no
    // supplementary groups (only a test running as root can ask for it):
    // for what root is allowed but a user is not.
    std::optional<unsigned> uid{};
    // The child is killed (SIGKILL) when it runs longer than this.
    std::chrono::milliseconds timeout{30000};
    // A signal for the child, sent once `ready()` holds (asked about every
    // 10 ms while the child runs): for what the child leaves behind when it
    // is interrupted at a given point, such as a request the fake tracker
    // holds.
    struct SignalWhen {
        int number;
        std::function<bool()> ready;
    };
    std::optional<SignalWhen> signal_when{};
    // The child finds no file system with unnamed temporary files, as on
    // NFS, SMB or vfat: opening one (O_TMPFILE) fails with EOPNOTSUPP, by a
    // seccomp filter installed before the program starts (Linux on x86-64
    // and AArch64).
    bool no_unnamed_files = false;
};

struct RunResult {
    std::string out;  // standard output (the terminal's output in terminal mode)
    std::string err;  // standard error
    // The exit status when the child exited normally, else -1.
    int exit_code = -1;
    // The signal number when the child was ended by a signal (after a time-out: SIGKILL), else 0.
    int signal = 0;
    bool timed_out = false;
    // In terminal mode: whether the terminal echoed input once the child had
    // ended (so a child that turns echo off can be seen to turn it back on).
    std::optional<bool> terminal_echo{};

    bool exited() const { return signal == 0 && exit_code >= 0; }
};

// Run `program` with `args` (argv[0] is the program's file name) under `options`.
// Failures of the harness itself (fork, pipe, exec) are reported as test failures
// and in `err`, with exit_code 127.
RunResult run_process(const std::filesystem::path& program, const std::vector<std::string>& args,
                      RunOptions options = {});

// Run the built `ov` executable: in the Windows run of the suite (OV_E2E_WINE
// and OV_E2E_EXE set) the Windows ov.exe under Wine.
RunResult run_ov(const std::vector<std::string>& args, RunOptions options = {});

// Run a copy of the program under test installed at `exe` (see
// `program_under_test`): under Wine in the Windows run.
RunResult run_installed(const std::filesystem::path& exe, const std::vector<std::string>& args,
                        RunOptions options = {});

// Whether this is the Windows run, for the few expectations that are the
// operating system's own texts.
bool windows_run();

// The file of the program under test, for the tests that install copies
// of it: the Windows ov.exe in the Windows run, otherwise the built `ov`
// without its debug information (the same program in a fraction of the
// bytes to copy and read).
std::filesystem::path program_under_test();

// How a Windows program under Wine names the file `path` of this machine:
// on drive Z:, with '\' between the components ("/tmp/a" is "Z:\tmp\a").
std::string wine_path(const std::filesystem::path& path);

// The built `ov` executable and the repository root.
std::filesystem::path ov_binary();
std::filesystem::path source_dir();

}  // namespace test_support
