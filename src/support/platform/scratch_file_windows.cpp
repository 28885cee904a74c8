#include <windows.h>
// After windows.h:
#include <fcntl.h>
#include <io.h>

#include <string>

#include <support/platform/os_error.hpp>
#include <support/platform/scratch_file.hpp>
#include <support/platform/wide_windows.hpp>

namespace support::platform {

Result<File> open_scratch_file() {
    std::wstring directory(MAX_PATH + 1, L'\0');
    const DWORD length = GetTempPathW(static_cast<DWORD>(directory.size()), directory.data());
    if (length == 0 || length >= directory.size()) {
        return std::unexpected(error_of(GetLastError()));
    }
    directory.resize(length);
    HANDLE handle = INVALID_HANDLE_VALUE;
    DWORD error = ERROR_FILE_EXISTS;
    for (unsigned attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
        const std::wstring name = directory + L".ov-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(attempt) +
                                  L".scratch";
        // Shared with nobody, and deleted by the system on its last close,
        // which is also the end of the process.
        handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        error = handle == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    }
    if (handle == INVALID_HANDLE_VALUE) {
        return std::unexpected(error_of(error));
    }
    File file(_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY));
    if (!file.is_open()) {
        CloseHandle(handle);
        return std::unexpected(last_errno_error());
    }
    return file;
}

}  // namespace support::platform
