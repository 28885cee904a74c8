#include <windows.h>

#include <support/platform/files.hpp>
#include <support/platform/handle_windows.hpp>
#include <support/platform/wide_windows.hpp>

#include <algorithm>

namespace support::platform {

namespace {

DWORD write_flushed(const std::filesystem::path& path, std::string_view bytes) {
    // Created anew, so only this program's bytes end up in it.
    Handle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.value == INVALID_HANDLE_VALUE) {
        return GetLastError();
    }
    while (!bytes.empty()) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file.value, bytes.data(), chunk, &written, nullptr)) {
            return GetLastError();
        }
        bytes.remove_prefix(written);
    }
    if (!FlushFileBuffers(file.value)) {
        return GetLastError();
    }
    return file.close();
}

}  // namespace

std::error_code create_new_file(const std::filesystem::path& path) {
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::error_code(static_cast<int>(GetLastError()), std::system_category());
    }
    CloseHandle(file);
    return {};
}

Status write_executable(const std::filesystem::path& path, std::string_view bytes,
                        const std::filesystem::path&) {
    // Windows keeps no permission bits to hand on: the new file gets the
    // access rules of its directory, as the old one did when it was put there.
    if (!DeleteFileW(path.c_str())) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) {
            return std::unexpected(error_of(error));
        }
    }
    if (const DWORD error = write_flushed(path, bytes); error != ERROR_SUCCESS) {
        DeleteFileW(path.c_str());
        return std::unexpected(error_of(error));
    }
    return {};
}

Status replace_executable(const std::filesystem::path& new_file, const std::filesystem::path& exe) {
    // The file of a running program can be renamed but neither overwritten
    // nor deleted: the old program steps aside (its file is removed by the
    // next run, see remove_moved_aside_executable), then the new one takes
    // its name. Should that fail, the old program gets its name back.
    const std::filesystem::path aside = moved_aside_path(exe);
    if (!MoveFileExW(exe.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return std::unexpected(error_of(GetLastError()));
    }
    if (!MoveFileExW(new_file.c_str(), exe.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        MoveFileExW(aside.c_str(), exe.c_str(), MOVEFILE_WRITE_THROUGH);
        return std::unexpected(error_of(error));
    }
    return {};
}

}  // namespace support::platform
