#pragma once

#include <windows.h>

#include <io.h>

#include <support/platform/file.hpp>

// Windows only: a kernel handle closed when it goes out of scope.
namespace support::platform {

struct Handle {
    HANDLE value = INVALID_HANDLE_VALUE;
    Handle() = default;
    explicit Handle(HANDLE handle) : value(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }

    // Close the handle now, ignoring a failure.
    void reset() {
        if (value != INVALID_HANDLE_VALUE && value != nullptr) {
            CloseHandle(value);
        }
        value = INVALID_HANDLE_VALUE;
    }
    // Close the handle now: ERROR_SUCCESS, or the system's error (a write
    // may only fail when its file is closed).
    DWORD close() {
        const HANDLE handle = value;
        value = INVALID_HANDLE_VALUE;
        return CloseHandle(handle) ? ERROR_SUCCESS : GetLastError();
    }
};

// The system handle under an open file (owned by the file, not to be closed).
inline HANDLE handle_of(const File& file) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(file.descriptor()));
}

}  // namespace support::platform
