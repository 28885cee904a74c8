#include <support/platform/scratch_file.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <support/fs.hpp>
#include <support/platform/os_error.hpp>

namespace support::platform {

Result<File> open_scratch_file() {
    std::error_code ec;
    const std::filesystem::path directory = std::filesystem::temp_directory_path(ec);
    if (ec) {
        return std::unexpected(fs::error_from(ec));
    }
    File file(::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (file.is_open()) {
        return file;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return std::unexpected(last_errno_error());
    }
    // A file system without unnamed files: a name, removed as soon as it is
    // made.
    std::string name = (directory / ".ov-XXXXXX").string();
    file = File(::mkostemp(name.data(), O_CLOEXEC));
    if (!file.is_open()) {
        return std::unexpected(last_errno_error());
    }
    ::unlink(name.c_str());
    return file;
}

}  // namespace support::platform
