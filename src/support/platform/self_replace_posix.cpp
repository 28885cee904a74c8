#include <support/platform/self_replace.hpp>

#include <support/platform/files.hpp>
#include <support/platform/os_error.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace support::platform {

namespace {

void sync_directory_of(const std::filesystem::path& file) {
    std::filesystem::path dir = file.parent_path();
    if (dir.empty()) {
        dir = ".";
    }
    // Not every file system can sync a directory; the rename has happened
    // either way, and must not look as if it had not.
    const File directory(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.is_open()) {
        (void)::fsync(directory.descriptor());
    }
}

Status rename_or_error(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return std::unexpected(last_errno_error());
    }
    return {};
}

}  // namespace

Result<NewExecutable> NewExecutable::create(const std::filesystem::path& path,
                                            const std::filesystem::path& like) {
    struct stat model {};
    if (::stat(like.c_str(), &model) != 0) {
        return std::unexpected(last_errno_error());
    }
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        return std::unexpected(last_errno_error());
    }
    // Created anew (never through a link left at that name), and readable by
    // the owner alone until it is finished.
    NewExecutable file;
    file.file_ = File(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.file_.is_open()) {
        return std::unexpected(last_errno_error());
    }
    file.path_ = path;
    file.mode_ = model.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO);
    return file;
}

Status NewExecutable::write(std::string_view bytes) { return write_all(file_, bytes); }

Status NewExecutable::finish() {
    const int fd = file_.descriptor();
    // Set explicitly, so the file mode creation mask cannot take bits away.
    if (::fchmod(fd, static_cast<mode_t>(mode_)) != 0 || ::fsync(fd) != 0) {
        return std::unexpected(last_errno_error());
    }
    if (Status closed = file_.close(); !closed) {
        ::unlink(path_.c_str());
        return closed;
    }
    return {};
}

Status install_keeping_previous(const std::filesystem::path& new_file, const std::filesystem::path& exe) {
    const std::filesystem::path aside = moved_aside_path(exe);
    if (::unlink(aside.c_str()) != 0 && errno != ENOENT) {
        return std::unexpected(last_errno_error());
    }
    if (::link(exe.c_str(), aside.c_str()) == 0) {
        if (Status renamed = rename_or_error(new_file, exe); !renamed) {
            ::unlink(aside.c_str());
            return renamed;
        }
    } else {
        OV_TRY(rename_or_error(exe, aside));
        if (Status renamed = rename_or_error(new_file, exe); !renamed) {
            ::rename(aside.c_str(), exe.c_str());
            return renamed;
        }
    }
    sync_directory_of(exe);
    return {};
}

Status restore_previous_executable(const std::filesystem::path& exe) {
    OV_TRY(rename_or_error(moved_aside_path(exe), exe));
    sync_directory_of(exe);
    return {};
}

void drop_previous_executable(const std::filesystem::path& exe) { ::unlink(moved_aside_path(exe).c_str()); }

}  // namespace support::platform
