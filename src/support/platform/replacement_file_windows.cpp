#include <windows.h>
// After windows.h:
#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <sddl.h>

#include <cerrno>
#include <string>

#include <support/fs.hpp>
#include <support/platform/files.hpp>
#include <support/platform/handle_windows.hpp>
#include <support/platform/os_error.hpp>
#include <support/platform/replacement_file.hpp>
#include <support/platform/wide_windows.hpp>

namespace support::platform {
namespace {

Error last_windows_error() { return error_of(GetLastError()); }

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
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    const BOOL read = GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    CloseHandle(token);
    if (!read) {
        return std::unexpected(last_windows_error());
    }
    const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
    Local sid_text;
    if (!ConvertSidToStringSidW(user->User.Sid, reinterpret_cast<LPWSTR*>(&sid_text.value))) {
        return std::unexpected(last_windows_error());
    }
    return L"D:P(A;;FRFWSDRCWD;;;" + std::wstring(static_cast<const wchar_t*>(sid_text.value)) + L")";
}

// The owner-only security descriptor, built into `descriptor`.
Status owner_only_descriptor(Local& descriptor) {
    OV_TRY_ASSIGN(const std::wstring sddl, owner_only_sddl());
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                              &descriptor.value, nullptr)) {
        return std::unexpected(last_windows_error());
    }
    return {};
}

// Give the open file `handle` (opened with WRITE_DAC) the owner-only DACL.
Status make_owner_only(HANDLE handle) {
    Local descriptor;
    OV_TRY(owner_only_descriptor(descriptor));
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor.value, &present, &dacl, &defaulted)) {
        return std::unexpected(last_windows_error());
    }
    const DWORD error = SetSecurityInfo(handle, SE_FILE_OBJECT,
                                        DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                        nullptr, nullptr, dacl, nullptr);
    if (error != ERROR_SUCCESS) {
        return std::unexpected(error_of(error));
    }
    return {};
}

// Whether the system is to delete the file of `handle` once its last handle
// is closed, which is also when the process ends, however it ends.
bool set_delete_on_close(HANDLE handle, bool remove) {
    FILE_DISPOSITION_INFO info{};
    info.DeleteFile = remove ? TRUE : FALSE;
    return SetFileInformationByHandle(handle, FileDispositionInfo, &info, sizeof info) != 0;
}

// A file that owns `handle` (closed on failure).
Result<File> descriptor_of(HANDLE handle) {
    File file(_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY));
    if (!file.is_open()) {
        CloseHandle(handle);
        return std::unexpected(last_errno_error());
    }
    return file;
}

}  // namespace

// Windows has no unnamed files: the new version is a name beside the target
// (with the process id and a counter) that the system deletes should the
// process end before `commit` moves it over the target with MoveFileExW.
// Access::owner_only makes it owner-only by its ACL.
Result<ReplacementFile> ReplacementFile::create(const std::filesystem::path& target, Access access,
                                                Ownership) {
    ReplacementFile file;
    const bool owner_only = access == Access::owner_only;
    constexpr DWORD k_share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    if (names_device(target)) {
        // NUL, CON and the like are devices in every directory: written as
        // they are.
        file.way_ = Way::streamed;
        const HANDLE device =
            CreateFileW(target.c_str(), GENERIC_WRITE, k_share, nullptr, OPEN_EXISTING, 0, nullptr);
        if (device == INVALID_HANDLE_VALUE) {
            return std::unexpected(last_windows_error());
        }
        OV_TRY_ASSIGN(file.file_, descriptor_of(device));
        return file;
    }
    file.target_ = replacement_target(target);
    file.directory_ =
        file.target_.has_parent_path() ? file.target_.parent_path() : std::filesystem::path(".");
    const DWORD attributes = GetFileAttributesW(file.target_.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND) {
        return std::unexpected(last_windows_error());
    }
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::unexpected(fs::error_from(std::make_error_code(std::errc::is_a_directory)));
    }
    // The test a plain write would meet: a read-only file, or one the ACL
    // keeps the user from writing, is not replaced behind its back. (Windows
    // refuses to open a read-only file for writing; Wine, run by root, would
    // not.)
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return std::unexpected(error_of(ERROR_ACCESS_DENIED));
    }
    if (exists) {
        const HANDLE probe = CreateFileW(file.target_.c_str(), GENERIC_WRITE, k_share | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, 0, nullptr);
        if (probe == INVALID_HANDLE_VALUE) {
            return std::unexpected(last_windows_error());
        }
        OV_TRY_ASSIGN(File opened, descriptor_of(probe));
        if (GetFileType(probe) != FILE_TYPE_DISK) {
            // A pipe or another device under a name of its own.
            file.way_ = Way::streamed;
            file.file_ = std::move(opened);
            return file;
        }
    }

    Local descriptor;
    SECURITY_ATTRIBUTES security{};
    security.nLength = sizeof security;
    if (owner_only) {
        OV_TRY(owner_only_descriptor(descriptor));
        security.lpSecurityDescriptor = descriptor.value;
    }
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (unsigned attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
        // Short and of one length whatever the target is called, so that
        // every name the directory takes can be saved.
        const std::wstring name =
            L".ov-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt) + L".part";
        const std::filesystem::path candidate = file.directory_ / name;
        handle = CreateFileW(candidate.c_str(), GENERIC_WRITE | DELETE, 0, &security, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            file.named_ = candidate;
        } else if (GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (!exists || error != ERROR_ACCESS_DENIED) {
            return std::unexpected(error_of(error));
        }
        // The directory takes no new file: the file itself is rewritten,
        // without the safety of a rename.
        file.way_ = Way::rewritten;
        const DWORD access = owner_only ? GENERIC_WRITE | WRITE_DAC : GENERIC_WRITE;
        const HANDLE existing =
            CreateFileW(file.target_.c_str(), access, k_share, nullptr, OPEN_EXISTING, 0, nullptr);
        if (existing == INVALID_HANDLE_VALUE) {
            return std::unexpected(last_windows_error());
        }
        OV_TRY_ASSIGN(file.file_, descriptor_of(existing));
        if (owner_only) {
            OV_TRY(make_owner_only(handle_of(file.file_)));
        }
        return file;
    }
    // Not every file system can delete a file on its last close; there the
    // destructor still removes it when the process lives to run it.
    file.deleted_on_close_ = set_delete_on_close(handle, true);
    OV_TRY_ASSIGN(file.file_, descriptor_of(handle));
    return file;
}

ReplacementFile::~ReplacementFile() {
    (void)file_.close();
    if (!named_.empty()) {
        DeleteFileW(named_.c_str());
    }
}

Status ReplacementFile::put_in_place() {
    if (deleted_on_close_ && !set_delete_on_close(handle_of(file_), false)) {
        return std::unexpected(last_windows_error());
    }
    OV_TRY(file_.close());
    if (!MoveFileExW(named_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return std::unexpected(last_windows_error());
    }
    named_.clear();
    return {};
}

// Windows keeps to the access lists, which follow no owner: links are
// followed as the system follows them.
Result<std::filesystem::path> replacement_target(const std::filesystem::path& path, Ownership) {
    return replacement_target(path);
}

}  // namespace support::platform
