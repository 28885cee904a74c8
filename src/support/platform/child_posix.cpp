#if !defined(_WIN32)

#include <support/platform/child.hpp>

#include <support/fs.hpp>
#include <support/platform/spawn_posix.hpp>

#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include <fmt/format.h>

extern char** environ;

namespace support::platform {

namespace {

Error os_error(int code) { return support::fs::error_from(std::error_code(code, std::generic_category())); }

struct Pipe {
    std::array<int, 2> fds{-1, -1};
    Pipe() = default;
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe() {
        for (const int fd : fds) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    int open() { return ::pipe2(fds.data(), O_CLOEXEC) == 0 ? 0 : errno; }
    void close_end(std::size_t which) {
        if (fds[which] >= 0) {
            ::close(fds[which]);
            fds[which] = -1;
        }
    }
};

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

// Read both pipes to their end; each child stream is drained as it fills,
// so a child that writes much to one of them cannot block on the other.
int drain(Pipe& out, Pipe& err, Captured& captured) {
    std::array<pollfd, 2> watched{pollfd{out.fds[0], POLLIN, 0}, pollfd{err.fds[0], POLLIN, 0}};
    std::array<std::string*, 2> into{&captured.out, &captured.err};
    std::array<char, 65536> buffer{};
    int open_ends = 2;
    while (open_ends > 0) {
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        for (std::size_t i = 0; i < watched.size(); ++i) {
            if (watched[i].fd < 0 || watched[i].revents == 0) {
                continue;
            }
            const ssize_t got = ::read(watched[i].fd, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                watched[i].fd = -1;
                --open_ends;
                continue;
            }
            into[i]->append(buffer.data(), static_cast<std::size_t>(got));
        }
    }
    return 0;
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

}  // namespace

Result<Captured> run_captured(const std::filesystem::path& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers = argv_pointers(argv);

    Pipe out;
    Pipe err;
    if (const int status = out.open(); status != 0) {
        return std::unexpected(os_error(status));
    }
    if (const int status = err.open(); status != 0) {
        return std::unexpected(os_error(status));
    }
    FileActions files;
    SpawnAttributes attributes;
    prepare(attributes);
    int status = files.status != 0 ? files.status : attributes.status;
    if (status == 0) {
        status = posix_spawn_file_actions_addopen(&files.actions, 0, "/dev/null", O_RDONLY, 0);
    }
    if (status == 0) {
        status = posix_spawn_file_actions_adddup2(&files.actions, out.fds[1], 1);
    }
    if (status == 0) {
        status = posix_spawn_file_actions_adddup2(&files.actions, err.fds[1], 2);
    }
    pid_t pid = 0;
    if (status == 0) {
        status =
            posix_spawn(&pid, argv[0].c_str(), &files.actions, &attributes.attr, pointers.data(), environ);
    }
    if (status != 0) {
        return std::unexpected(os_error(status));
    }
    out.close_end(1);
    err.close_end(1);

    Captured captured;
    const int read_status = drain(out, err, captured);
    int wait_status = 0;
    while (::waitpid(pid, &wait_status, 0) < 0) {
        if (errno != EINTR) {
            return std::unexpected(support::fs::last_error());
        }
    }
    if (read_status != 0) {
        return std::unexpected(os_error(read_status));
    }
    captured.success = WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0;
    captured.status = describe_status(wait_status);
    return captured;
}

}  // namespace support::platform

#endif
