#include <windows.h>

#include <support/platform/files.hpp>

namespace support::platform {

std::error_code create_new_file(const std::filesystem::path& path) {
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::error_code(static_cast<int>(GetLastError()), std::system_category());
    }
    CloseHandle(file);
    return {};
}

}  // namespace support::platform
