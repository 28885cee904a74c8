#include <windows.h>
// After windows.h:
#include <fcntl.h>
#include <io.h>

#include <support/fs.hpp>
#include <support/platform/files.hpp>
#include <support/platform/handle_windows.hpp>
#include <support/platform/self_replace.hpp>
#include <support/platform/wide_windows.hpp>

#include <algorithm>
#include <utility>

namespace support::platform {

Result<NewExecutable> NewExecutable::create(const std::filesystem::path& path, const std::filesystem::path&) {
    if (!DeleteFileW(path.c_str())) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) {
            return std::unexpected(error_of(error));
        }
    }
    // Created anew, so only this program's bytes end up in it.
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::unexpected(error_of(GetLastError()));
    }
    NewExecutable created;
    created.file_ = File(_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY));
    if (!created.file_.is_open()) {
        CloseHandle(file);
        DeleteFileW(path.c_str());
        return std::unexpected(error_of(ERROR_TOO_MANY_OPEN_FILES));
    }
    created.path_ = path;
    return created;
}

Status NewExecutable::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle_of(file_), bytes.data(), chunk, &written, nullptr)) {
            return std::unexpected(
                fs::error_from(std::error_code(static_cast<int>(GetLastError()), std::system_category())));
        }
        bytes.remove_prefix(written);
    }
    return {};
}

Status NewExecutable::finish() {
    // Windows keeps no permission bits to hand on: the new file has the
    // access rules of its directory, as the old one did when it was put there.
    if (!FlushFileBuffers(handle_of(file_))) {
        return std::unexpected(error_of(GetLastError()));
    }
    if (Status closed = file_.close(); !closed) {
        DeleteFileW(path_.c_str());
        return closed;
    }
    return {};
}

Status install_keeping_previous(const std::filesystem::path& new_file, const std::filesystem::path& exe) {
    // The file of a running program can be renamed but neither overwritten
    // nor deleted: the old program steps aside, then the new one takes its
    // name. Should that fail, the old program gets its name back.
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

Status restore_previous_executable(const std::filesystem::path& exe) {
    // The new build no longer runs, so its file may be replaced.
    if (!MoveFileExW(moved_aside_path(exe).c_str(), exe.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return std::unexpected(error_of(GetLastError()));
    }
    return {};
}

void drop_previous_executable(const std::filesystem::path&) {}

}  // namespace support::platform
