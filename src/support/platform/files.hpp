#pragma once

#include <filesystem>
#include <system_error>

#include <support/error.hpp>

// File operations whose form differs between operating systems: creating a
// file only if it is new, and telling a permission problem from other
// failures.
namespace support::platform {

// What became of a new file.
enum class NewFile {
    created,
    // The user may not write there (is_permission_denied).
    not_permitted,
};

// Create the empty file `path` for writing, failing when it exists; the file
// is closed again at once. The operating system's error on any failure but
// a refused permission.
Result<NewFile> create_new_file(const std::filesystem::path& path);

// Whether `error` says the user may not write there: EACCES or EPERM; on
// Windows also ERROR_ACCESS_DENIED (5) and WSAEACCES (10013).
bool is_permission_denied(const std::error_code& error);

// Whether `path` names a device of the system instead of a file: on Windows
// a reserved name such as "NUL", "con.txt" or "dir\COM1" in any directory;
// never on POSIX, where such a name is a file like any other.
bool names_device(const std::filesystem::path& path);

// Where a self-update keeps the program it replaces (self_replace.hpp): its
// path with ".old" added ("ov.exe" gives "ov.exe.old"), so never the program
// itself.
std::filesystem::path moved_aside_path(const std::filesystem::path& exe);

}  // namespace support::platform
