#pragma once

#include <filesystem>

#include <support/error.hpp>
#include <support/platform/file.hpp>
#include <support/platform/ownership.hpp>

namespace support::platform {

// An exclusive lock on a file, held until the object is dropped (or the
// process ends): the operating system's advisory lock (flock on POSIX,
// LockFileEx on Windows on a byte far past any contents, so that the file's
// own reads and writes are not hindered). Others taking it wait.
class FileLock {
  public:
    // What `acquire` does when the file does not exist.
    enum class Missing { create, fail };

    // Wait for the lock on `path`; with Missing::create an absent file is
    // created empty (on POSIX readable and writable by its owner alone),
    // whose as `ownership` says, which also says which links are followed.
    // The system's error when the file cannot be opened or locked.
    static Result<FileLock> acquire(const std::filesystem::path& path, Missing missing,
                                    Ownership ownership = Ownership::writer);

  private:
    FileLock() = default;

    // The open file; closing it lets the lock go.
    File file_;
};

}  // namespace support::platform
