/*
 * Windows form of ReplacementFile: create picks an unused name beside the target, opens it
 * exclusively (with an owner-only ACL when the requested mode has no group or other bits) and
 * wraps the handle in a C runtime descriptor. write appends through that descriptor, and commit
 * flushes it, closes it and moves the file over the target. named_ holds the temporary's path
 * until that move succeeds, so the destructor deletes the temporary whenever commit was never
 * called or failed part way.
 */
#include <windows.h>
// After windows.h:
#include <fcntl.h>
#include <io.h>
#include <sddl.h>

#include <cerrno>
#include <string>

#include <support/fs.hpp>
#include <support/platform/file_io.hpp>
#include <support/platform/wide_windows.hpp>
#include <support/replacement_file.hpp>

namespace support::fs {
namespace {

// Reads the calling thread's last Win32 error, so it has to run before any other Windows call can
// overwrite that value.
Error last_windows_error() { return platform::error_of(GetLastError()); }

// Owns a block that Windows allocated for the caller (the SID string, the security descriptor) and
// frees it on every return path, early error returns included.
struct Local {
    HLOCAL value = nullptr;
    ~Local() { LocalFree(value); }
};

// A DACL that grants the current user full access and nobody else anything,
// inheriting nothing from the directory: what mode 0600 means on POSIX.
Result<std::wstring> owner_only_sddl() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return std::unexpected(last_windows_error());
    }
    DWORD size = 0;
    // This first call only learns the buffer size; it fails by design, so its result is ignored
    // and `size` carries the answer into the second call.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    const BOOL read = GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    // The token is closed before the result is checked, so neither path keeps it open.
    CloseHandle(token);
    if (!read) {
        return std::unexpected(last_windows_error());
    }
    const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
    Local sid_text;
    if (!ConvertSidToStringSidW(user->User.Sid, reinterpret_cast<LPWSTR*>(&sid_text.value))) {
        return std::unexpected(last_windows_error());
    }
    // The user's SID text is spliced in as the trustee of the one access entry, which the trailing
    // ')' closes.
    return L"D:P(A;;FRFWSDRCWD;;;" + std::wstring(static_cast<const wchar_t*>(sid_text.value)) + L")";
}

}  // namespace

// Windows has no unnamed files: the new version is a hidden name beside the
// target (with the process id and a counter), moved over it by MoveFileExW.
// A mode without group and other bits makes it owner-only by its ACL.
Result<ReplacementFile> ReplacementFile::create(const std::filesystem::path& target,
                                                std::optional<mode_t> mode) {
    ReplacementFile file;
    file.target_ = platform::replacement_target(target);
    // A bare file name has no parent path, so the temporary then goes into the current directory.
    file.directory_ =
        file.target_.has_parent_path() ? file.target_.parent_path() : std::filesystem::path(".");
    std::error_code ec;
    // A failed check (for example when no target exists yet) sets `ec` and counts as not a
    // directory, so a brand-new file can be created.
    if (std::filesystem::is_directory(file.target_, ec)) {
        return std::unexpected(error_from(std::make_error_code(std::errc::is_a_directory)));
    }

    Local descriptor;
    SECURITY_ATTRIBUTES security{};
    security.nLength = sizeof security;
    // 077 masks the group and other bits: 0600 gives 0 and takes the owner-only ACL, while 0644
    // gives 044 and leaves the descriptor null, so the file gets the default security.
    if (mode && (*mode & 077) == 0) {
        OV_TRY_ASSIGN(const std::wstring sddl, owner_only_sddl());
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                  &descriptor.value, nullptr)) {
            return std::unexpected(last_windows_error());
        }
        security.lpSecurityDescriptor = descriptor.value;
    }
    HANDLE handle = INVALID_HANDLE_VALUE;
    // Up to 100 names are tried. ERROR_FILE_EXISTS, for a name already taken, moves on to the next
    // counter; any other failure stops the loop at once.
    for (unsigned attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
        // For example, target "config.json" in process 4242 first tries ".config.json.tmp-4242-0".
        const std::wstring name = L"." + file.target_.filename().wstring() + L".tmp-" +
                                  std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt);
        const std::filesystem::path candidate = file.directory_ / name;
        handle = CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, &security, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            file.named_ = candidate;
        } else if (GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    // No Windows call runs after the last CreateFileW, so the error reported is that call's,
    // ERROR_FILE_EXISTS included when all 100 names were taken.
    if (handle == INVALID_HANDLE_VALUE) {
        return std::unexpected(last_windows_error());
    }
    // Once this succeeds the descriptor owns the handle and only _close releases it; if it fails
    // the handle is still ours, so it is closed here, and named_ lets the destructor delete the
    // empty file.
    file.fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (file.fd_ < 0) {
        CloseHandle(handle);
        return std::unexpected(error_from(std::error_code(errno, std::generic_category())));
    }
    return file;
}

// named_ is emptied rather than just moved from, and fd_ set to -1, so the moved-from object's
// destructor closes and deletes nothing.
ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      target_(std::move(other.target_)),
      directory_(std::move(other.directory_)),
      named_(std::exchange(other.named_, {})) {}

ReplacementFile::~ReplacementFile() {
    if (fd_ >= 0) {
        ::_close(fd_);
    }
    if (!named_.empty()) {
        DeleteFileW(named_.c_str());
    }
}

std::error_code ReplacementFile::write(std::string_view bytes) { return write_all(fd_, bytes); }

Status ReplacementFile::commit() {
    // The data reaches the disk before the rename, so the target never names a file whose contents
    // are still only in memory.
    if (::_commit(fd_) != 0) {
        return std::unexpected(error_from(std::error_code(errno, std::generic_category())));
    }
    // fd_ is cleared before _close so the destructor never closes the descriptor a second time,
    // even when _close fails.
    const int fd = std::exchange(fd_, -1);
    if (::_close(fd) != 0) {
        return std::unexpected(error_from(std::error_code(errno, std::generic_category())));
    }
    // REPLACE_EXISTING lets the move overwrite the target, and WRITE_THROUGH returns only once the
    // move is on disk. If the move fails, named_ stays set and the destructor deletes the
    // temporary.
    if (!MoveFileExW(named_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return std::unexpected(last_windows_error());
    }
    // Cleared so that the destructor does not delete the file now living at the target path.
    named_.clear();
    return {};
}

}  // namespace support::fs
