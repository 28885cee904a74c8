#pragma once

#include <filesystem>

#include <support/error.hpp>

namespace support::platform {

// Whose the files and directories a program writes are, which matters when
// it runs as root on another user's files (`sudo -E ov …`, a root cron job
// with a user's HOME).
enum class Ownership {
    // The writer's, as the system makes them; symbolic links are followed as
    // the system follows them.
    writer,
    // On POSIX, run as root: a replaced file keeps its owner and group, and
    // a new file or directory gets those of the directory it is made in, so
    // that the user is not locked out of their own files; and no symbolic
    // link is followed that anyone but root owns (the system's
    // protected-symlinks rule, in every directory), so that a link the user
    // planted cannot send root's writes elsewhere. Such a link fails with
    // "symbolic link {path} is owned by user {uid}; run as root, ov follows
    // only links that root owns". Anyone else, and Windows (whose access
    // lists decide), as `writer`.
    kept,
};

// Create the directory `path` with all its missing ancestors (nothing to do
// when it exists), owned as `ownership` says. The system's error when one
// cannot be made or is no directory.
Status create_directories(const std::filesystem::path& path, Ownership ownership);

}  // namespace support::platform
