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

namespace {

// The system's own reading of the name: a device's full path is "\\.\NAME".
bool system_reads_device(const std::filesystem::path& path) {
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
        full.resize(length);
        length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    if (length == 0 || length >= full.size()) {
        return false;
    }
    full.resize(length);
    return full.starts_with(LR"(\\.\)");
}

}  // namespace

bool names_device(const std::filesystem::path& path) {
    switch (windows_device_name(fs::utf8_of(path.filename()))) {
        case DeviceName::yes:
            return true;
        case DeviceName::by_version:
            return system_reads_device(path);
        case DeviceName::no:
            break;
    }
    return false;
}

bool keeps_file_name(const std::filesystem::path& path) {
    return windows_keeps_name(fs::utf8_of(path.filename())) && !names_device(path);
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
