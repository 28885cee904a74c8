#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

#include <support/error.hpp>

// File operations whose form differs between operating systems: creating a
// file only if it is new, telling a permission problem from other failures,
// and putting a new build of the running executable in its place.
namespace support::platform {

// Create the empty file `path` for writing, failing when it exists; the file
// is closed again at once. The operating system's error on failure.
std::error_code create_new_file(const std::filesystem::path& path);

// Whether `error` says the user may not write there: EACCES or EPERM; on
// Windows also ERROR_ACCESS_DENIED (5) and WSAEACCES (10013).
bool is_permission_denied(const std::error_code& error);

// Write `bytes` as the file `path` beside the executable `like`: any file
// of that name is removed first (a link there is not followed), the new file
// gets the permission bits of `like` and is flushed to disk before this
// returns, so that it can be swapped in whole. A partly written file is
// removed again.
Status write_executable(const std::filesystem::path& path, std::string_view bytes,
                        const std::filesystem::path& like);

// Put the file `new_file` in place of the running executable `exe`. Here a
// rename over `exe` in one step, so that `exe` names either the old or the
// new program at every moment, and the directory is synced (where the file
// system can) so that the swap survives a crash. Windows cannot overwrite
// or delete a running program: `exe` is renamed to `moved_aside_path(exe)`
// (replacing a file left there) and the new file renamed to its name; when
// that second step fails the old program gets its name back.
Status replace_executable(const std::filesystem::path& new_file, const std::filesystem::path& exe);

// Where `replace_executable` moves the running program on Windows: its path
// with ".old" added ("ov.exe" gives "ov.exe.old"), so never the program itself.
std::filesystem::path moved_aside_path(const std::filesystem::path& exe);

}  // namespace support::platform
