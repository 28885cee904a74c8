#pragma once

#include <filesystem>
#include <string_view>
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

// How a name (one path component, UTF-8) stands to Windows' devices.
enum class DeviceName {
    // A file name like any other.
    no,
    // A device in every directory: NUL, CON, PRN, AUX, COM1-9, COM¹-³,
    // LPT1-9, LPT¹-³, CONIN$ or CONOUT$, in any ASCII letter case.
    yes,
    // One of those followed by spaces, a colon or an extension ("NUL ",
    // "con:", "nul.tar.gz"): a device or a file by the version of Windows.
    by_version,
};

// Whether `name` is one of Windows' device names, by its text alone (on every
// system, so that the rule can be tested anywhere).
DeviceName windows_device_name(std::string_view name);

// Whether `path` names a device of the system instead of a file; never on
// POSIX, where such a name is a file like any other. On Windows: when its
// last component is DeviceName::yes, or DeviceName::by_version and the
// running system reads it as a device (GetFullPathNameW makes it
// "\\.\NAME"). The list decides the bare names because the system's path
// reading misses some that CreateFileW still opens as devices (CONIN$ and
// CONOUT$ everywhere, COM¹ under Wine); the system decides the rest because
// the versions of Windows differ there. One rule for every writer: a file
// replaced by a new one beside it, and a name the tracker sent, which must
// not reach a device.
bool names_device(const std::filesystem::path& path);

// Whether Windows stores a file under `name` (one path component, UTF-8)
// exactly as it is: not when it ends in a dot or a space (Windows drops
// them), nor when it holds one of < > : " / \ | ? * or a control character
// (U+0000 to U+001F), which Windows refuses. Device names are names_device's
// concern. Pure text, on every system.
bool windows_keeps_name(std::string_view name);

// Whether a file written at `path` is saved under its last component as it
// is, as a file: on Windows when windows_keeps_name holds for it and the path
// names no device; on POSIX always.
bool keeps_file_name(const std::filesystem::path& path);

// Where a self-update keeps the program it replaces (self_replace.hpp): its
// path with ".old" added ("ov.exe" gives "ov.exe.old"), so never the program
// itself.
std::filesystem::path moved_aside_path(const std::filesystem::path& exe);

}  // namespace support::platform
