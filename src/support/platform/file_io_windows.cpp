#include <windows.h>
// After windows.h:
#include <fcntl.h>
#include <io.h>
#include <sddl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <support/platform/file_io.hpp>
#include <support/platform/wide_windows.hpp>

namespace support::platform {

int open_read_only(const std::filesystem::path& path) {
    return ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY);
}

long write_some(int fd, std::string_view bytes) {
    const auto chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30));
    const int written = ::_write(fd, bytes.data(), chunk);
    if (written < 0) {
        // The C library keeps the system's own code beside errno.
        const unsigned long error = _doserrno;
        if (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE) {
            errno = EPIPE;
        }
    }
    return written;
}

int remove_file(const std::filesystem::path& path) { return ::_wunlink(path.c_str()); }

namespace {

Error last_windows_error() { return make_error(error_text(GetLastError())); }

// Owns a handle, a LocalAlloc'ed block, or a temporary file to remove.
struct Handle {
    HANDLE value = INVALID_HANDLE_VALUE;
    Handle() = default;
    explicit Handle(HANDLE h) : value(h) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { close(); }
    bool valid() const { return value != INVALID_HANDLE_VALUE && value != nullptr; }
    BOOL close() {
        const BOOL closed = valid() ? CloseHandle(value) : TRUE;
        value = INVALID_HANDLE_VALUE;
        return closed;
    }
};

struct Local {
    HLOCAL value = nullptr;
    ~Local() { LocalFree(value); }
};

struct TemporaryFile {
    std::wstring path;
    ~TemporaryFile() {
        if (!path.empty()) {
            DeleteFileW(path.c_str());
        }
    }
};

// A security descriptor whose DACL grants the current user full access and
// nobody else anything, inheriting nothing from the directory: what mode
// 0600 means on a POSIX system.
Result<std::wstring> owner_only_sddl() {
    Handle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token.value)) {
        return std::unexpected(last_windows_error());
    }
    DWORD size = 0;
    GetTokenInformation(token.value, TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    if (!GetTokenInformation(token.value, TokenUser, buffer.data(), size, &size)) {
        return std::unexpected(last_windows_error());
    }
    const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
    Local sid_text;
    if (!ConvertSidToStringSidW(user->User.Sid, reinterpret_cast<LPWSTR*>(&sid_text.value))) {
        return std::unexpected(last_windows_error());
    }
    return L"D:P(A;;FRFWSDRCWD;;;" + std::wstring(static_cast<const wchar_t*>(sid_text.value)) + L")";
}

}  // namespace

support::Status replace_owner_only(const std::filesystem::path& path, std::string_view bytes) {
    const std::filesystem::path target = replacement_target(path);
    OV_TRY_ASSIGN(const std::wstring sddl, owner_only_sddl());
    Local descriptor;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                              &descriptor.value, nullptr)) {
        return std::unexpected(last_windows_error());
    }
    SECURITY_ATTRIBUTES security{};
    security.nLength = sizeof security;
    security.lpSecurityDescriptor = descriptor.value;

    // A leading dot keeps the half-written file out of the instance listing;
    // the process id and a counter keep two writers apart.
    TemporaryFile temporary;
    Handle file;
    for (unsigned attempt = 0; attempt < 100 && !file.valid(); ++attempt) {
        const std::wstring name = L"." + target.filename().wstring() + L".tmp-" +
                                  std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt);
        const std::wstring candidate = (target.parent_path() / name).wstring();
        file.value = CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, &security, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file.valid()) {
            temporary.path = candidate;
        } else if (GetLastError() != ERROR_FILE_EXISTS) {
            return std::unexpected(last_windows_error());
        }
    }
    if (!file.valid()) {
        return std::unexpected(last_windows_error());
    }
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file.value, bytes.data(), chunk, &written, nullptr)) {
            return std::unexpected(last_windows_error());
        }
        bytes.remove_prefix(written);
    }
    if (!FlushFileBuffers(file.value) || !file.close()) {
        return std::unexpected(last_windows_error());
    }
    if (!MoveFileExW(temporary.path.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return std::unexpected(last_windows_error());
    }
    temporary.path.clear();
    return {};
}

}  // namespace support::platform
