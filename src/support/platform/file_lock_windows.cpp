#include <windows.h>

#include <support/platform/file_lock.hpp>
#include <support/platform/wide_windows.hpp>
#include <utility>

namespace support::platform {
namespace {

// The byte locked: far past the end of any file this program writes.
constexpr DWORD k_lock_offset_high = 0x7fffffff;

HANDLE handle_of(std::intptr_t file) { return reinterpret_cast<HANDLE>(file); }

}  // namespace

Result<FileLock> FileLock::acquire(const std::filesystem::path& path, Missing missing) {
    FileLock lock;
    const HANDLE handle = CreateFileW(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        missing == Missing::create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::unexpected(error_of(GetLastError()));
    }
    lock.file_ = reinterpret_cast<std::intptr_t>(handle);
    OVERLAPPED at{};
    at.OffsetHigh = k_lock_offset_high;
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
        return std::unexpected(error_of(GetLastError()));
    }
    return lock;
}

FileLock::FileLock(FileLock&& other) noexcept : file_(std::exchange(other.file_, -1)) {}

FileLock::~FileLock() {
    if (file_ != -1) {
        // Closing the handle lets the lock go.
        CloseHandle(handle_of(file_));
    }
}

}  // namespace support::platform
