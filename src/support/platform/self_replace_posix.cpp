#if !defined(_WIN32)

#include <support/platform/self_replace.hpp>

#include <support/fs.hpp>
#include <support/platform/files.hpp>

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
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

Status rename_or_error(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return std::unexpected(support::fs::last_error());
    }
    return {};
}

}  // namespace

Result<NewExecutable> NewExecutable::create(const std::filesystem::path& path,
                                            const std::filesystem::path& like) {
    struct stat model {};
    if (::stat(like.c_str(), &model) != 0) {
        return std::unexpected(support::fs::last_error());
    }
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        return std::unexpected(support::fs::last_error());
    }
    // Created anew (never through a link left at that name), and readable by
    // the owner alone until it is finished.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return std::unexpected(support::fs::last_error());
    }
    NewExecutable file;
    file.handle_ = fd;
    file.path_ = path;
    file.mode_ = model.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO);
    return file;
}

NewExecutable::NewExecutable(NewExecutable&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), path_(std::move(other.path_)), mode_(other.mode_) {}

NewExecutable::~NewExecutable() {
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_));
        ::unlink(path_.c_str());
    }
}

std::error_code NewExecutable::write(std::string_view bytes) {
    return support::fs::write_all(static_cast<int>(handle_), bytes);
}

Status NewExecutable::finish() {
    const int fd = static_cast<int>(handle_);
    // Set explicitly, so the file mode creation mask cannot take bits away.
    if (::fchmod(fd, static_cast<mode_t>(mode_)) != 0 || ::fsync(fd) != 0) {
        return std::unexpected(support::fs::last_error());
    }
    handle_ = -1;
    if (::close(fd) != 0) {
        const Error error = support::fs::last_error();
        ::unlink(path_.c_str());
        return std::unexpected(error);
    }
    return {};
}

Status install_keeping_previous(const std::filesystem::path& new_file, const std::filesystem::path& exe) {
    const std::filesystem::path aside = moved_aside_path(exe);
    if (::unlink(aside.c_str()) != 0 && errno != ENOENT) {
        return std::unexpected(support::fs::last_error());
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

#endif
