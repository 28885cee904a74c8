#include <support/platform/files.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <support/platform/file.hpp>
#include <support/platform/os_error.hpp>

namespace support::platform {

bool is_permission_denied(const std::error_code& error) {
    return error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
}

bool names_device(const std::filesystem::path& /*path*/) { return false; }

bool keeps_file_name(const std::filesystem::path& /*path*/) { return true; }

Result<NewFile> create_new_file(const std::filesystem::path& path) {
    const File file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (file.is_open()) {
        return NewFile::created;
    }
    const int error = errno;
    if (is_permission_denied(std::error_code(error, std::generic_category()))) {
        return NewFile::not_permitted;
    }
    return std::unexpected(errno_error(error));
}

}  // namespace support::platform
