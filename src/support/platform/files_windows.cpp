#include <windows.h>

#include <support/fs.hpp>
#include <support/platform/files.hpp>

namespace support::platform {

bool is_permission_denied(const std::error_code& error) {
    if (error.category() == std::system_category() &&
        (error.value() == ERROR_ACCESS_DENIED || error.value() == WSAEACCES)) {
        return true;
    }
    return error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
}

Result<NewFile> create_new_file(const std::filesystem::path& path) {
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const std::error_code error(static_cast<int>(GetLastError()), std::system_category());
        if (is_permission_denied(error)) {
            return NewFile::not_permitted;
        }
        return std::unexpected(fs::error_from(error));
    }
    CloseHandle(file);
    return NewFile::created;
}

}  // namespace support::platform
