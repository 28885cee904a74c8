#include <windows.h>
// After windows.h:
#include <fcntl.h>
#include <io.h>

#include <support/platform/file_lock.hpp>
#include <support/platform/wide_windows.hpp>

namespace support::platform {
namespace {

// The byte locked: far past the end of any file this program writes.
constexpr DWORD k_lock_offset_high = 0x7fffffff;

}  // namespace

Result<FileLock> FileLock::acquire(const std::filesystem::path& path, Missing missing, Ownership) {
    FileLock lock;
    const HANDLE handle = CreateFileW(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        missing == Missing::create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::unexpected(error_of(GetLastError()));
    }
    lock.file_ = File(_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY));
    if (!lock.file_.is_open()) {
        CloseHandle(handle);
        return std::unexpected(error_of(ERROR_TOO_MANY_OPEN_FILES));
    }
    OVERLAPPED at{};
    at.OffsetHigh = k_lock_offset_high;
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
        return std::unexpected(error_of(GetLastError()));
    }
    return lock;
}

}  // namespace support::platform
