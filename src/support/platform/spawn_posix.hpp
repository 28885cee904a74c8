#pragma once

#include <signal.h>
#include <spawn.h>

#include <string>
#include <vector>

// What every program started from here shares: the start attributes that
// give the child the default SIGPIPE action back.
namespace support::platform {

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
// child the default action back. Zero or the error number.
inline int reset_sigpipe(posix_spawnattr_t& attr) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGPIPE);
    if (const int status = posix_spawnattr_setsigdefault(&attr, &signals); status != 0) {
        return status;
    }
    return posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
}

// Ready attributes: `status` is zero when they can be used.
inline void prepare(SpawnAttributes& attributes) {
    if (attributes.status == 0) {
        attributes.status = reset_sigpipe(attributes.attr);
    }
}

// The argument vector in the form exec takes: pointers into `args`, then a
// null pointer.
inline std::vector<char*> argv_pointers(const std::vector<std::string>& args) {
    std::vector<char*> pointers;
    pointers.reserve(args.size() + 1);
    for (const std::string& arg : args) {
        pointers.push_back(const_cast<char*>(arg.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace support::platform
