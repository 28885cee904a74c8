#include <signal.h>
#include <spawn.h>
#include <sys/types.h>

#include <cerrno>
#include <support/platform/os_error.hpp>
#include <support/platform/process.hpp>
#include <support/platform/spawn_posix.hpp>
#include <system_error>

extern char** environ;

namespace support::platform {

support::Status spawn_detached(const std::vector<std::string>& argv) {
    if (argv.empty()) {
        return std::unexpected(errno_error(EINVAL));
    }
    std::vector<char*> pointers = support::platform::argv_pointers(argv);

    support::platform::SpawnAttributes attributes;
    support::platform::prepare(attributes);
    int status = attributes.status;
    pid_t pid = 0;
    if (status == 0) {
        // glibc reports a failed exec (program missing or not executable) as
        // the result of posix_spawnp, so an opener that is not installed
        // fails here instead of in a child nobody waits for.
        status = posix_spawnp(&pid, pointers[0], nullptr, &attributes.attr, pointers.data(), environ);
    }
    if (status != 0) {
        return std::unexpected(support::context(errno_error(status), "start " + argv[0]));
    }
    return {};
}

}  // namespace support::platform
