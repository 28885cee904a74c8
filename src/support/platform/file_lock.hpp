#pragma once

#include <cstdint>
#include <filesystem>

#include <support/error.hpp>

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
    // created empty (on POSIX readable and writable by its owner alone). The system's
    // error when the file cannot be opened or locked.
    static Result<FileLock> acquire(const std::filesystem::path& path, Missing missing);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&&) = delete;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

  private:
    FileLock() = default;

    // The open file: a descriptor on POSIX, a HANDLE's value on Windows.
    std::intptr_t file_ = -1;
};

}  // namespace support::platform
