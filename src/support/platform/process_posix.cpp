#include <signal.h>
#include <spawn.h>
#include <sys/types.h>

#include <cerrno>
#include <support/fs.hpp>
#include <support/process.hpp>
#include <system_error>

extern char** environ;

namespace support::process {

namespace {

support::Error os_error(int code) {
    return support::fs::error_from(std::error_code(code, std::generic_category()));
}

struct SpawnAttributes {
    posix_spawnattr_t attr{};
    int status = posix_spawnattr_init(&attr);

    SpawnAttributes() = default;
    ~SpawnAttributes() {
        if (status == 0) {
            posix_spawnattr_destroy(&attr);
        }
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

// This process ignores SIGPIPE (so that a closed stdout is reported rather
// than fatal), and an ignored signal stays ignored across exec: give the
// child the default action back.
int reset_sigpipe(posix_spawnattr_t& attr) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGPIPE);
    if (const int status = posix_spawnattr_setsigdefault(&attr, &signals); status != 0) {
        return status;
    }
    return posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
}

}  // namespace

support::Status spawn_detached(const std::vector<std::string>& argv) {
    if (argv.empty()) {
        return std::unexpected(os_error(EINVAL));
    }
    std::vector<char*> pointers;
    pointers.reserve(argv.size() + 1);
    for (const std::string& arg : argv) {
        pointers.push_back(const_cast<char*>(arg.c_str()));
    }
    pointers.push_back(nullptr);

    SpawnAttributes attributes;
    int status = attributes.status;
    if (status == 0) {
        status = reset_sigpipe(attributes.attr);
    }
    pid_t pid = 0;
    if (status == 0) {
        // glibc reports a failed exec (program missing or not executable) as
        // the result of posix_spawnp, so an opener that is not installed
        // fails here instead of in a child nobody waits for.
        status = posix_spawnp(&pid, pointers[0], nullptr, &attributes.attr, pointers.data(), environ);
    }
    if (status != 0) {
        return std::unexpected(os_error(status));
    }
    return {};
}

}  // namespace support::process
