#include <signal.h>
#include <spawn.h>
#include <sys/types.h>

#include <cerrno>
#include <support/fs.hpp>
#include <support/platform/spawn_posix.hpp>
#include <support/process.hpp>
#include <system_error>

extern char** environ;

namespace support::process {

namespace {

support::Error os_error(int code) {
    return support::fs::error_from(std::error_code(code, std::generic_category()));
}

}  // namespace

support::Status spawn_detached(const std::vector<std::string>& argv) {
    if (argv.empty()) {
        return std::unexpected(os_error(EINVAL));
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
        return std::unexpected(support::context(os_error(status), "start " + argv[0]));
    }
    return {};
}

}  // namespace support::process
