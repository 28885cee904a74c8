#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <support/fs.hpp>
#include <support/platform/file_io.hpp>

namespace support::platform {

int open_read_only(const std::filesystem::path& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

long write_some(int fd, std::string_view bytes) { return ::write(fd, bytes.data(), bytes.size()); }

int remove_file(const std::filesystem::path& path) { return ::unlink(path.c_str()); }

namespace {

// Closes a descriptor and removes a temporary file unless released.
struct TemporaryFile {
    std::string path;
    int fd = -1;

    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (fd >= 0) {
            ::close(fd);
        }
        if (!path.empty()) {
            ::unlink(path.c_str());
        }
    }
};

}  // namespace

support::Status replace_owner_only(const std::filesystem::path& path, std::string_view bytes) {
    const std::filesystem::path target = replacement_target(path);
    // A leading dot keeps the half-written file out of the instance listing.
    const std::filesystem::path pattern =
        target.parent_path() / ("." + target.filename().string() + ".tmp-XXXXXX");
    std::string name = pattern.string();

    TemporaryFile temporary;
    temporary.fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (temporary.fd < 0) {
        return std::unexpected(support::fs::last_error());
    }
    temporary.path = name;
    if (::fchmod(temporary.fd, S_IRUSR | S_IWUSR) != 0) {
        return std::unexpected(support::fs::last_error());
    }
    if (const std::error_code failed = support::fs::write_all(temporary.fd, bytes)) {
        return std::unexpected(support::fs::error_from(failed));
    }
    if (::fsync(temporary.fd) != 0) {
        return std::unexpected(support::fs::last_error());
    }
    const int fd = temporary.fd;
    temporary.fd = -1;
    if (::close(fd) != 0) {
        return std::unexpected(support::fs::last_error());
    }
    if (::rename(name.c_str(), target.c_str()) != 0) {
        return std::unexpected(support::fs::last_error());
    }
    temporary.path.clear();

    // Make the rename itself durable; a failure here loses nothing.
    const std::filesystem::path directory = target.has_parent_path() ? target.parent_path() : ".";
    const int dir_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        ::fsync(dir_fd);
        ::close(dir_fd);
    }
    return {};
}

}  // namespace support::platform
