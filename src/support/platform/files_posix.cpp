#if !defined(_WIN32)

#include <support/platform/files.hpp>

#include <support/fs.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace support::platform {

namespace {

std::error_code last_code() { return std::error_code(errno, std::generic_category()); }

// A descriptor closed when it goes out of scope.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int value) : fd(value) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

std::error_code sync_directory(const std::filesystem::path& dir) {
    Descriptor handle(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.fd < 0) {
        return last_code();
    }
    if (::fsync(handle.fd) != 0) {
        return last_code();
    }
    return {};
}

std::error_code write_synced(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
    // Created anew (never through a link left at that name), so only this
    // program's bytes end up in it.
    Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.fd < 0) {
        return last_code();
    }
    if (const std::error_code error = support::fs::write_all(file.fd, bytes)) {
        return error;
    }
    // Set explicitly, so the file mode creation mask cannot take bits away.
    if (::fchmod(file.fd, mode) != 0 || ::fsync(file.fd) != 0) {
        return last_code();
    }
    const int fd = file.fd;
    file.fd = -1;
    if (::close(fd) != 0) {
        return last_code();
    }
    return {};
}

}  // namespace

std::error_code create_new_file(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return last_code();
    }
    ::close(fd);
    return {};
}

Status write_executable(const std::filesystem::path& path, std::string_view bytes,
                        const std::filesystem::path& like) {
    struct stat model {};
    if (::stat(like.c_str(), &model) != 0) {
        return std::unexpected(support::fs::last_error());
    }
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        return std::unexpected(support::fs::last_error());
    }
    // The permission bits only: set-user-id and set-group-id are not handed
    // on to downloaded code.
    const mode_t mode = model.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO);
    if (const std::error_code error = write_synced(path, bytes, mode)) {
        ::unlink(path.c_str());
        return std::unexpected(support::fs::error_from(error));
    }
    return {};
}

Status replace_executable(const std::filesystem::path& new_file, const std::filesystem::path& exe) {
    if (::rename(new_file.c_str(), exe.c_str()) != 0) {
        return std::unexpected(support::fs::last_error());
    }
    std::filesystem::path dir = exe.parent_path();
    if (dir.empty()) {
        dir = ".";
    }
    // The swap has happened by now; a directory that cannot be synced (not
    // every file system supports it) must not make it look as if it had not.
    (void)sync_directory(dir);
    return {};
}

}  // namespace support::platform

#endif
