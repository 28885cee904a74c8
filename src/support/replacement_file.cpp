#include <support/replacement_file.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

#include <fmt/format.h>

#include <support/fs.hpp>

namespace support::fs {

namespace {

constexpr int k_name_attempts = 16;

std::filesystem::path followed(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(path, ec)) {
        return path;
    }
    auto resolved = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : resolved;
}

// A name beside `target` that nothing else uses, hidden from listings.
std::filesystem::path fresh_name(const std::filesystem::path& directory, const std::filesystem::path& target,
                                 std::random_device& random) {
    return directory / fmt::format(".{}.part-{:08x}{:08x}", target.filename().string(), random(), random());
}

Error errno_error(int error) { return error_from(std::error_code(error, std::generic_category())); }

}  // namespace

Result<ReplacementFile> ReplacementFile::create(const std::filesystem::path& target,
                                                std::optional<mode_t> mode) {
    ReplacementFile file;
    file.target_ = followed(target);
    file.directory_ =
        file.target_.has_parent_path() ? file.target_.parent_path() : std::filesystem::path(".");

    struct stat existing {};
    const bool exists = ::stat(file.target_.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        return std::unexpected(errno_error(EISDIR));
    }

    file.fd_ = ::open(file.directory_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    // File systems without unnamed files get a named one.
    if (file.fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        std::random_device random;
        for (int attempt = 0; attempt < k_name_attempts && file.fd_ < 0; ++attempt) {
            file.named_ = fresh_name(file.directory_, file.target_, random);
            // Owner-only from the start: a name can be opened by others
            // before its bits are changed, and kept open while it fills.
            file.fd_ = ::open(file.named_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
            if (file.fd_ < 0 && errno != EEXIST) {
                break;
            }
        }
        if (file.fd_ < 0) {
            file.named_.clear();
        }
    }
    if (file.fd_ < 0) {
        return std::unexpected(last_error());
    }
    if (!mode && exists) {
        mode = existing.st_mode & 07777;
    }
    if (mode && ::fchmod(file.fd_, *mode) != 0) {
        return std::unexpected(last_error());
    }
    return file;
}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : fd_(other.fd_),
      target_(std::move(other.target_)),
      directory_(std::move(other.directory_)),
      named_(std::move(other.named_)) {
    other.fd_ = -1;
    other.named_.clear();
}

ReplacementFile::~ReplacementFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (!named_.empty()) {
        ::unlink(named_.c_str());
    }
}

std::error_code ReplacementFile::write(std::string_view bytes) { return write_all(fd_, bytes); }

Status ReplacementFile::commit() {
    if (::fsync(fd_) != 0) {
        return std::unexpected(last_error());
    }
    if (named_.empty()) {
        // Give the unnamed file a name beside the target, then move it over.
        std::random_device random;
        const std::string self = fmt::format("/proc/self/fd/{}", fd_);
        for (int attempt = 0; attempt < k_name_attempts && named_.empty(); ++attempt) {
            const std::filesystem::path name = fresh_name(directory_, target_, random);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                named_ = name;
            } else if (errno != EEXIST) {
                return std::unexpected(last_error());
            }
        }
        if (named_.empty()) {
            return std::unexpected(errno_error(EEXIST));
        }
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        return std::unexpected(last_error());
    }
    if (::rename(named_.c_str(), target_.c_str()) != 0) {
        return std::unexpected(last_error());
    }
    named_.clear();
    // Make the rename itself durable; a failure here loses nothing.
    const int dir_fd = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        ::fsync(dir_fd);
        ::close(dir_fd);
    }
    return {};
}

}  // namespace support::fs
