#include <support/platform/file_lock.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <support/platform/os_error.hpp>
#include <support/platform/root_walk_posix.hpp>

namespace support::platform {
namespace {

constexpr int k_flags = O_RDONLY | O_CLOEXEC | O_NOCTTY;

// The file `path` opened by root for another user's lock: reached by the
// rule of reach_as_root, and a file it makes given the owner and group of
// its directory.
Result<File> open_as_root(const std::filesystem::path& path, FileLock::Missing missing) {
    OV_TRY_ASSIGN(const Reached reached, reach_as_root(path, MissingDirectory::fail));
    const int directory_fd = reached.directory.descriptor();
    const char* name = reached.name.c_str();
    if (missing == FileLock::Missing::create) {
        File made(::openat(directory_fd, name, k_flags | O_NOFOLLOW | O_CREAT | O_EXCL, 0600));
        if (made.is_open()) {
            struct stat directory {};
            if (::fstat(directory_fd, &directory) != 0 ||
                ::fchown(made.descriptor(), directory.st_uid, directory.st_gid) != 0) {
                return std::unexpected(last_errno_error());
            }
            return made;
        }
        if (errno != EEXIST) {
            return std::unexpected(last_errno_error());
        }
    }
    File existing(::openat(directory_fd, name, k_flags | O_NOFOLLOW));
    if (!existing.is_open()) {
        return std::unexpected(last_errno_error());
    }
    return existing;
}

}  // namespace

Result<FileLock> FileLock::acquire(const std::filesystem::path& path, Missing missing, Ownership ownership) {
    FileLock lock;
    if (ownership == Ownership::kept && running_as_root()) {
        OV_TRY_ASSIGN(lock.file_, open_as_root(path, missing));
    } else {
        lock.file_ = File(::open(path.c_str(), k_flags | (missing == Missing::create ? O_CREAT : 0), 0600));
        if (!lock.file_.is_open()) {
            return std::unexpected(last_errno_error());
        }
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
