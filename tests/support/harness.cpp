#include <support/harness.hpp>

#include <algorithm>

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

namespace test_support {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// An owned file descriptor.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int value) : fd(value) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd = std::exchange(other.fd, -1);
        }
        return *this;
    }
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    bool open() const { return fd >= 0; }
};

struct Pipe {
    Fd read;
    Fd write;
};

std::string os_error(std::string_view what) { return std::string(what) + ": " + std::strerror(errno); }

Pipe make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error(os_error("pipe2"));
    }
    return Pipe{Fd(fds[0]), Fd(fds[1])};
}

void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

void set_cloexec(int fd) { ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC); }

// The Windows run of the suite: OV_E2E_WINE names wine64 and OV_E2E_EXE the
// Windows ov.exe, which then stands in for the built ov.
std::optional<std::string> wine_program() {
    const char* wine = std::getenv("OV_E2E_WINE");
    const char* exe = std::getenv("OV_E2E_EXE");
    if (wine == nullptr || exe == nullptr || *wine == '\0' || *exe == '\0') {
        return std::nullopt;
    }
    return std::string(wine);
}

std::vector<std::string> child_environment(const RunOptions& options, const fs::path& home) {
    std::map<std::string, std::optional<std::string>> env;
    const char* path = std::getenv("PATH");
    env["PATH"] = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    env["HOME"] = home.string();
    env["XDG_CONFIG_HOME"] = (home / ".config").string();
    // A sanitizer build reports through these; without them a child's
    // report would not stop it or would go unnoticed.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) {
            env[name] = value;
        }
    }
    for (const auto& [name, value] : options.env) {
        env[name] = value;
    }
    if (wine_program()) {
        // Wine keeps HOME from the Windows program and hands it WINEHOME as
        // HOME instead; its own settings pass through.
        env["WINEHOME"] = env["HOME"];
        // Wine decodes the Unix command line and environment in the charset
        // of the Unix locale; Windows itself hands a program UTF-16.
        env["LC_ALL"] = "C.UTF-8";
        for (const char* name : {"WINEPREFIX", "WINEDEBUG", "WINESERVER"}) {
            if (const char* value = std::getenv(name)) {
                env[name] = value;
            }
        }
    }
    std::vector<std::string> out;
    for (const auto& [name, value] : env) {
        if (value) {
            out.push_back(name + "=" + *value);
        }
    }
    return out;
}

std::vector<char*> c_strings(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (auto& text : texts) {
        out.push_back(text.data());
    }
    out.push_back(nullptr);
    return out;
}

// Read what is available on `fd` into `sink`; false at end of input (or a
// pseudo-terminal's EIO once the child side is gone).
bool drain(int fd, std::string& sink) {
    char buffer[65536];
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            sink.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true;
        }
        return false;
    }
}

// Write as much of `pending` as `fd` accepts; false when the reader is gone.
bool feed(int fd, std::string& pending) {
    while (!pending.empty()) {
        ssize_t n = ::write(fd, pending.data(), pending.size());
        if (n > 0) {
            pending.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

#if defined(__x86_64__)
constexpr std::uint32_t k_audit_arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t k_audit_arch = AUDIT_ARCH_AARCH64;
#endif

// The seccomp program of RunOptions::no_unnamed_files: openat with O_TMPFILE
// fails with EOPNOTSUPP, every other call goes through.
std::array<sock_filter, 9> no_unnamed_files_filter() {
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the flags are the low word of the argument");
    constexpr std::uint32_t k_tmpfile_bit = O_TMPFILE & ~O_DIRECTORY;
    return {{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, k_audit_arch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, k_tmpfile_bit, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    }};
}

RunResult harness_failure(const std::string& message) {
    ADD_FAILURE() << "test harness: " << message;
    RunResult result;
    result.err = "test harness: " + message + "\n";
    result.exit_code = 127;
    return result;
}

// The standard streams of a child: pipes, or the pseudo-terminal that
// RunOptions::terminal puts on its output (and input).
struct ChildStreams {
    bool pty_out = false;
    bool pty_in = false;
    Pipe in_pipe;
    Pipe out_pipe;
    Pipe err_pipe;
    Fd master;
    Fd slave;
};

// Open the pseudo-terminal `terminal` describes; an error message when it
// cannot be opened.
std::optional<std::string> open_terminal(const Terminal& terminal, ChildStreams& streams) {
    winsize size{};
    size.ws_col = terminal.columns;
    size.ws_row = terminal.rows;
    int master_fd = -1;
    int slave_fd = -1;
    if (::openpty(&master_fd, &slave_fd, nullptr, nullptr, &size) != 0) {
        return os_error("openpty");
    }
    streams.master = Fd(master_fd);
    streams.slave = Fd(slave_fd);
    set_cloexec(streams.master.fd);
    set_cloexec(streams.slave.fd);
    termios mode{};
    if (::tcgetattr(streams.slave.fd, &mode) == 0) {
        if (!terminal.echo) {
            mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
        }
        mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        ::tcsetattr(streams.slave.fd, TCSANOW, &mode);
    }
    return std::nullopt;
}

// Open the streams `options` ask for; an error message when one cannot be
// opened.
std::optional<std::string> open_streams(const RunOptions& options, ChildStreams& streams) {
    streams.pty_out = options.terminal.has_value();
    streams.pty_in = streams.pty_out && options.terminal->on_stdin;
    try {
        if (!streams.pty_in) {
            streams.in_pipe = make_pipe();
        }
        if (!streams.pty_out) {
            streams.out_pipe = make_pipe();
            if (options.stdout_closed) {
                streams.out_pipe.read.reset();
            }
        }
        streams.err_pipe = make_pipe();
    } catch (const std::exception& error) {
        return error.what();
    }
    if (streams.pty_out) {
        return open_terminal(*options.terminal, streams);
    }
    return std::nullopt;
}

// What the child executes, made ready before the fork: after it the child
// may only make async-signal-safe calls.
struct Launch {
    const char* program;
    char* const* argv;
    char* const* envp;
    const char* cwd;
    const sock_fprog* filter;
};

// End the child with status 127 after writing `message` (a literal) to its
// standard error.
template <std::size_t N>
[[noreturn]] void child_fails(const char (&message)[N]) {
    (void)!::write(2, message, N - 1);
    ::_exit(127);
}

// In the forked child: take its streams, working directory, user and filter
// and execute the program.
[[noreturn]] void become_program(const Launch& launch, const RunOptions& options,
                                 const ChildStreams& streams) {
    ::signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (streams.pty_out) {
        ::setsid();
        ::ioctl(streams.slave.fd, TIOCSCTTY, 0);
    } else if (options.detached) {
        ::setsid();
    }
    ::dup2(streams.pty_in ? streams.slave.fd : streams.in_pipe.read.fd, 0);
    ::dup2(streams.pty_out ? streams.slave.fd : streams.out_pipe.write.fd, 1);
    ::dup2(streams.err_pipe.write.fd, 2);
    if (::chdir(launch.cwd) != 0) {
        child_fails("test harness: chdir failed\n");
    }
    if (options.uid &&
        (::setgroups(0, nullptr) != 0 || ::setgid(*options.uid) != 0 || ::setuid(*options.uid) != 0)) {
        child_fails("test harness: cannot change the user\n");
    }
    if (options.no_unnamed_files && (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
                                     ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, launch.filter) != 0)) {
        child_fails("test harness: cannot install the seccomp filter\n");
    }
    ::execve(launch.program, launch.argv, launch.envp);
    child_fails("test harness: exec failed\n");
}

// In the parent: feed the child its input and collect its output until both
// output streams end, or kill it once `deadline` has passed.
void exchange_streams(pid_t pid, const RunOptions& options, ChildStreams& streams, Clock::time_point deadline,
                      RunResult& result) {
    // Keep only our ends.
    streams.in_pipe.read.reset();
    streams.out_pipe.write.reset();
    streams.err_pipe.write.reset();
    streams.slave.reset();

    const bool pty_in = streams.pty_in;
    const int out_fd = streams.pty_out ? streams.master.fd : streams.out_pipe.read.fd;
    const int err_fd = streams.err_pipe.read.fd;
    const int in_fd = pty_in ? streams.master.fd : streams.in_pipe.write.fd;
    for (int fd : {out_fd, err_fd, in_fd}) {
        if (fd >= 0) {
            set_nonblocking(fd);
        }
    }

    std::string pending = options.stdin_text.value_or("");
    if (pty_in) {
        // End of input on a terminal in canonical mode: one ^D at the start of
        // a line, two after a partial line.
        pending += (pending.empty() || pending.back() == '\n') ? "\x04" : "\x04\x04";
    }
    bool input_open = true;
    if (!pty_in && pending.empty()) {
        streams.in_pipe.write.reset();
        input_open = false;
    }
    bool out_open = out_fd >= 0;
    bool err_open = true;

    bool signal_pending = options.signal_when.has_value();
    std::function<void()> before_input = options.before_input;
    while (out_open || err_open) {
        auto now = Clock::now();
        if (now >= deadline) {
            result.timed_out = true;
            ::kill(pid, SIGKILL);
            break;
        }
        if (signal_pending && options.signal_when->ready()) {
            ::kill(pid, options.signal_when->number);
            signal_pending = false;
        }
        bool may_write =
            input_open && !pending.empty() &&
            (!options.stdin_after || result.out.find(*options.stdin_after) != std::string::npos ||
             result.err.find(*options.stdin_after) != std::string::npos);
        if (may_write && before_input) {
            before_input();
            before_input = nullptr;
        }
        std::vector<pollfd> fds;
        if (out_open) {
            short events = POLLIN;
            if (pty_in && may_write) {
                events |= POLLOUT;
            }
            fds.push_back({out_fd, events, 0});
        }
        if (err_open) {
            fds.push_back({err_fd, POLLIN, 0});
        }
        if (!pty_in && may_write) {
            fds.push_back({in_fd, POLLOUT, 0});
        }
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        const long long longest = signal_pending ? 10 : 1000;
        int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::min<long long>(wait, longest)));
        if (ready < 0 && errno != EINTR) {
            break;
        }
        for (const pollfd& entry : fds) {
            if (entry.revents == 0) {
                continue;
            }
            if (entry.fd == out_fd && (entry.revents & (POLLIN | POLLHUP | POLLERR))) {
                out_open = drain(out_fd, result.out);
            }
            if (entry.fd == err_fd && (entry.revents & (POLLIN | POLLHUP | POLLERR))) {
                err_open = drain(err_fd, result.err);
            }
            if (entry.fd == in_fd && (entry.revents & (POLLOUT | POLLERR | POLLHUP))) {
                if (!feed(in_fd, pending)) {
                    pending.clear();
                }
                if (pending.empty() && !pty_in) {
                    streams.in_pipe.write.reset();
                    input_open = false;
                }
            }
        }
    }
    streams.in_pipe.write.reset();
}

// Wait for the child to end, killing it once `deadline` has passed; its
// wait status.
int wait_for_exit(pid_t pid, Clock::time_point deadline, RunResult& result) {
    int status = 0;
    while (true) {
        pid_t done = ::waitpid(pid, &status, result.timed_out ? 0 : WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) {
            return status;
        }
        if (done == 0) {
            if (Clock::now() >= deadline) {
                result.timed_out = true;
                ::kill(pid, SIGKILL);
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

// Record how the child ended: its wait `status`, and the echo setting of
// its terminal, which the master side still reports.
void record_end(int status, const ChildStreams& streams, RunResult& result) {
    if (streams.pty_out) {
        termios mode{};
        if (::tcgetattr(streams.master.fd, &mode) == 0) {
            result.terminal_echo = (mode.c_lflag & ECHO) != 0;
        }
    }
    if (WIFEXITED(status)) {
        result.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
}

}  // namespace

fs::path ov_binary() { return fs::path(OV_BINARY_PATH); }

fs::path source_dir() { return fs::path(OV_SOURCE_DIR); }

bool windows_run() { return wine_program().has_value(); }

fs::path program_under_test() {
    return windows_run() ? fs::canonical(std::getenv("OV_E2E_EXE")) : fs::path(OV_STRIPPED_BINARY_PATH);
}

std::string wine_path(const fs::path& path) {
    std::string text = "Z:" + path.string();
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

RunResult run_installed(const fs::path& exe, const std::vector<std::string>& args, RunOptions options) {
    if (const auto wine = wine_program()) {
        std::vector<std::string> wine_args{exe.string()};
        wine_args.insert(wine_args.end(), args.begin(), args.end());
        RunResult result = run_process(*wine, wine_args, options);
        // Under a loaded machine Wine now and then fails to start a program
        // at all: status 1 and not a byte of output, before the program's
        // first line has run. `ov` itself never ends like that (every failure
        // has its report), so such a run is started once more; a real fault
        // shows again, and the Linux run of the same test has no retry.
        if (result.exit_code == 1 && result.out.empty() && result.err.empty()) {
            result = run_process(*wine, wine_args, std::move(options));
        }
        return result;
    }
    return run_process(exe, args, std::move(options));
}

RunResult run_ov(const std::vector<std::string>& args, RunOptions options) {
    // In the Windows run through the link named "ov", so usage lines name "ov".
    const fs::path program = windows_run() ? fs::path(std::getenv("OV_E2E_EXE")) : ov_binary();
    return run_installed(program, args, std::move(options));
}

RunResult run_process(const fs::path& program, const std::vector<std::string>& args, RunOptions options) {
    // Writing to a child that stopped reading must not kill the test process.
    ::signal(SIGPIPE, SIG_IGN);

    std::optional<TempDir> own_home;
    fs::path home;
    if (options.home) {
        home = *options.home;
    } else {
        own_home.emplace();
        home = own_home->path();
    }
    const std::string cwd = (options.cwd ? *options.cwd : home).string();

    std::vector<std::string> argv_texts{program.filename().string()};
    argv_texts.insert(argv_texts.end(), args.begin(), args.end());
    std::vector<std::string> env_texts = child_environment(options, home);
    const std::vector<char*> argv = c_strings(argv_texts);
    const std::vector<char*> envp = c_strings(env_texts);
    const std::string program_text = program.string();

    ChildStreams streams;
    if (const auto error = open_streams(options, streams)) {
        return harness_failure(*error);
    }
    auto filter = no_unnamed_files_filter();
    const sock_fprog filter_program{static_cast<unsigned short>(filter.size()), filter.data()};
    const Launch launch{program_text.c_str(), argv.data(), envp.data(), cwd.c_str(), &filter_program};

    const pid_t pid = ::fork();
    if (pid < 0) {
        return harness_failure(os_error("fork"));
    }
    if (pid == 0) {
        become_program(launch, options, streams);
    }
    RunResult result;
    const auto deadline = Clock::now() + options.timeout;
    exchange_streams(pid, options, streams, deadline, result);
    record_end(wait_for_exit(pid, deadline, result), streams, result);
    return result;
}

}  // namespace test_support
