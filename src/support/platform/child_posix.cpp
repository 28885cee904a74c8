#include <support/platform/child.hpp>

#include <support/platform/file.hpp>
#include <support/platform/os_error.hpp>
#include <support/platform/spawn_posix.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <optional>

#include <fmt/format.h>

extern char** environ;

namespace support::platform {

namespace {

// The two ends of a pipe.
struct Pipe {
    File read;
    File write;
};

// Open a pipe whose ends are closed on exec: 0, or the error number.
int open_pipe(Pipe& pipe, int flags = 0) {
    std::array<int, 2> ends{-1, -1};
    if (::pipe2(ends.data(), O_CLOEXEC | flags) != 0) {
        return errno;
    }
    pipe.read = File(ends[0]);
    pipe.write = File(ends[1]);
    return 0;
}

struct FileActions {
    posix_spawn_file_actions_t actions{};
    int status = posix_spawn_file_actions_init(&actions);
    FileActions() = default;
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    ~FileActions() {
        if (status == 0) {
            posix_spawn_file_actions_destroy(&actions);
        }
    }
};

// The signals that interrupt this program, and the child's end, wake the
// wait through a pipe: a handler can reach nothing but static storage.
constexpr std::array<int, 5> k_watched_signals{SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD};
std::atomic<int> wake_fd{-1};
std::atomic<int> interrupted_by{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler uses wake_fd and interrupted_by");

extern "C" void on_watched_signal(int signal_number) {
    const int saved = errno;
    if (signal_number != SIGCHLD) {
        interrupted_by.store(signal_number);
    }
    const int fd = wake_fd.load();
    if (fd >= 0) {
        const char byte = 1;
        (void)!::write(fd, &byte, 1);
    }
    errno = saved;
}

// The watched signals handled for as long as this lives; an ignored signal
// stays ignored.
class SignalWatch {
  public:
    explicit SignalWatch(int fd) {
        interrupted_by.store(0);
        wake_fd.store(fd);
        for (std::size_t i = 0; i < k_watched_signals.size(); ++i) {
            struct sigaction current {};
            if (::sigaction(k_watched_signals[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
                continue;
            }
            struct sigaction action {};
            action.sa_handler = on_watched_signal;
            ::sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART | (k_watched_signals[i] == SIGCHLD ? SA_NOCLDSTOP : 0);
            installed_[i] = ::sigaction(k_watched_signals[i], &action, &previous_[i]) == 0;
        }
    }
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;
    ~SignalWatch() {
        for (std::size_t i = 0; i < k_watched_signals.size(); ++i) {
            if (installed_[i]) {
                ::sigaction(k_watched_signals[i], &previous_[i], nullptr);
            }
        }
        wake_fd.store(-1);
    }

  private:
    std::array<struct sigaction, k_watched_signals.size()> previous_{};
    std::array<bool, k_watched_signals.size()> installed_{};
};

// Spawn attributes that also put the child in a process group of its own,
// so that ending the group ends whatever it started, and the terminal's
// Ctrl-C reaches this program alone.
int own_group(SpawnAttributes& attributes) {
    if (attributes.status != 0) {
        return attributes.status;
    }
    short flags = 0;
    if (const int status = posix_spawnattr_getflags(&attributes.attr, &flags); status != 0) {
        return status;
    }
    if (const int status = posix_spawnattr_setpgroup(&attributes.attr, 0); status != 0) {
        return status;
    }
    return posix_spawnattr_setflags(&attributes.attr, static_cast<short>(flags | POSIX_SPAWN_SETPGROUP));
}

std::string describe_status(int status) {
    if (WIFEXITED(status)) {
        return fmt::format("exit status: {}", WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const char* name = ::sigabbrev_np(signal);
        std::string text = name != nullptr ? fmt::format("signal: {} (SIG{})", signal, name)
                                           : fmt::format("signal: {}", signal);
        if (WCOREDUMP(status)) {
            text += " (core dumped)";
        }
        return text;
    }
    return fmt::format("unrecognised wait status: {}", status);
}

// The child `pid`, whose output arrives on `out` and `err`, followed until it
// has ended and closed both streams, or until it is cut.
struct Follow {
    pid_t pid = 0;
    std::array<int, 2> streams{-1, -1};
    int wake = -1;
    const ChildLimits& limits;
    Captured& captured;
    // Seen to have ended, and left unreaped until `end`: as long as it is a
    // zombie, its id, which is its group's, names no other process or group.
    bool ended = false;
    int wait_status = 0;

    // Read what one stream has; false at its end.
    bool read_from(std::size_t which, std::string& into) {
        std::array<char, 65536> buffer{};
        const ssize_t got = ::read(streams[which], buffer.data(), buffer.size());
        if (got < 0) {
            return errno == EINTR || errno == EAGAIN;
        }
        if (got == 0) {
            return false;
        }
        const std::size_t room = limits.output_bytes - std::min(into.size(), limits.output_bytes);
        into.append(buffer.data(), std::min(room, static_cast<std::size_t>(got)));
        if (static_cast<std::size_t>(got) > room) {
            captured.cut = Cut::output;
        }
        return true;
    }

    void note_if_ended() {
        siginfo_t info{};
        if (!ended && ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid) {
            ended = true;
        }
    }

    // Zero, or the error number of a failed wait.
    int run() {
        using Clock = std::chrono::steady_clock;
        std::optional<Clock::time_point> deadline;
        std::array<std::string*, 2> into{&captured.out, &captured.err};
        for (;;) {
            note_if_ended();
            if (ended && streams[0] < 0 && streams[1] < 0) {
                return 0;
            }
            if (interrupted_by.load() != 0) {
                captured.cut = Cut::interrupt;
            }
            if (!deadline && captured.out.find(limits.timed_from) != std::string::npos) {
                deadline = Clock::now() + limits.time;
            }
            std::chrono::milliseconds wait{60000};
            if (deadline) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
                if (captured.cut == Cut::none && left.count() <= 0) {
                    captured.cut = Cut::time;
                }
                wait = std::min(wait, left);
            }
            if (captured.cut != Cut::none) {
                return 0;
            }
            std::array<pollfd, 3> watched{pollfd{streams[0], POLLIN, 0}, pollfd{streams[1], POLLIN, 0},
                                          pollfd{wake, POLLIN, 0}};
            if (::poll(watched.data(), watched.size(), static_cast<int>(wait.count())) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return errno;
            }
            for (std::size_t i = 0; i < streams.size(); ++i) {
                if (streams[i] >= 0 && watched[i].revents != 0 && !read_from(i, *into[i])) {
                    streams[i] = -1;
                }
            }
            if (watched[2].revents != 0) {
                std::array<char, 64> drained{};
                while (::read(wake, drained.data(), drained.size()) > 0) {
                }
            }
        }
    }

    // End the child's whole group, whether the child has ended or not (what
    // it started may run on, holding its output or not), then reap the child.
    int end() {
        ::kill(-pid, SIGKILL);
        for (;;) {
            if (::waitpid(pid, &wait_status, 0) == pid) {
                return 0;
            }
            if (errno != EINTR) {
                return errno;
            }
        }
    }
};

}  // namespace

Result<Captured> run_captured(const std::filesystem::path& program, const std::vector<std::string>& args,
                              const ChildLimits& limits) {
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers = argv_pointers(argv);

    Pipe out;
    Pipe err;
    Pipe wake;
    for (Pipe* pipe : {&out, &err}) {
        if (const int status = open_pipe(*pipe); status != 0) {
            return std::unexpected(errno_error(status));
        }
    }
    if (const int status = open_pipe(wake, O_NONBLOCK); status != 0) {
        return std::unexpected(errno_error(status));
    }
    FileActions files;
    SpawnAttributes attributes;
    prepare(attributes);
    int status = files.status != 0 ? files.status : own_group(attributes);
    if (status == 0) {
        status = posix_spawn_file_actions_addopen(&files.actions, 0, "/dev/null", O_RDONLY, 0);
    }
    if (status == 0) {
        status = posix_spawn_file_actions_adddup2(&files.actions, out.write.descriptor(), 1);
    }
    if (status == 0) {
        status = posix_spawn_file_actions_adddup2(&files.actions, err.write.descriptor(), 2);
    }
    // Watched from before the start, so that no interrupt or end is missed.
    const SignalWatch watch(wake.write.descriptor());
    pid_t pid = 0;
    if (status == 0) {
        status =
            posix_spawn(&pid, argv[0].c_str(), &files.actions, &attributes.attr, pointers.data(), environ);
    }
    if (status != 0) {
        return std::unexpected(errno_error(status));
    }
    (void)out.write.close();
    (void)err.write.close();

    Captured captured;
    Follow follow{
        pid, {out.read.descriptor(), err.read.descriptor()}, wake.read.descriptor(), limits, captured};
    const int read_status = follow.run();
    const int end_status = follow.end();
    if (end_status != 0) {
        return std::unexpected(errno_error(end_status));
    }
    if (read_status != 0) {
        return std::unexpected(errno_error(read_status));
    }
    captured.success =
        captured.cut == Cut::none && WIFEXITED(follow.wait_status) && WEXITSTATUS(follow.wait_status) == 0;
    captured.status = describe_status(follow.wait_status);
    return captured;
}

}  // namespace support::platform
