#include <support/platform/file_lock.hpp>

#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include <support/fs.hpp>

namespace support::platform {

Result<FileLock> FileLock::acquire(const std::filesystem::path& path, Missing missing) {
    FileLock lock;
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (missing == Missing::create ? O_CREAT : 0);
    const int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) {
        return std::unexpected(fs::last_error());
    }
    lock.file_ = fd;
    // flock, not fcntl: its lock belongs to this open file, so closing another
    // descriptor of the same file (reading it) does not let it go.
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            return std::unexpected(fs::last_error());
        }
    }
    return lock;
}

FileLock::FileLock(FileLock&& other) noexcept : file_(std::exchange(other.file_, -1)) {}

FileLock::~FileLock() {
    if (file_ >= 0) {
        ::close(static_cast<int>(file_));
    }
}

}  // namespace support::platform
