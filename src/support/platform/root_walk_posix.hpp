#pragma once

#include <filesystem>
#include <string>

#include <support/error.hpp>
#include <support/platform/file.hpp>

// How a program run as root finds the files of another user without being
// led elsewhere by them (Ownership::kept).
namespace support::platform {

// Whether the process's effective user is root.
bool running_as_root();

// The place a path names: the directory its last component is in, open for
// the calls relative to it, and that component.
struct Reached {
    File directory;
    // The last component: no symbolic link when it was looked at; it need
    // not exist.
    std::string name;
    // The path that the links followed lead to, for messages.
    std::filesystem::path path;
};

// What `reach_as_root` does with a directory that is missing on the way.
enum class MissingDirectory { fail, create };

// Reach `path` one component at a time, as the system does, following only
// the symbolic links that root owns: another's is refused ("symbolic link
// {path} is owned by user {uid}; run as root, ov follows only links that
// root owns"). Every descriptor taken on the way is of what was checked, so
// that nothing swapped in meanwhile is followed. With
// MissingDirectory::create a missing directory on the way is made, with the
// owner and group of the one it is made in. Otherwise the system's error
// (ENOENT for a missing directory, ENOTDIR, ELOOP after 40 links, EISDIR for
// a path without a last component such as "/").
Result<Reached> reach_as_root(const std::filesystem::path& path, MissingDirectory missing);

// Make the directory `path` and its missing ancestors by the rule of
// `reach_as_root`, each with the owner and group of the one it is made in.
Status create_directories_as_root(const std::filesystem::path& path);

}  // namespace support::platform
