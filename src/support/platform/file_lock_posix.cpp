#include <support/platform/file_lock.hpp>

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include <support/platform/os_error.hpp>

namespace support::platform {

Result<FileLock> FileLock::acquire(const std::filesystem::path& path, Missing missing) {
    FileLock lock;
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (missing == Missing::create ? O_CREAT : 0);
    lock.file_ = File(::open(path.c_str(), flags, 0600));
    if (!lock.file_.is_open()) {
        return std::unexpected(last_errno_error());
    }
    // flock, not fcntl: its lock belongs to this open file, so closing another
    // descriptor of the same file (reading it) does not let it go.
    while (::flock(lock.file_.descriptor(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            return std::unexpected(last_errno_error());
        }
    }
    return lock;
}

}  // namespace support::platform
