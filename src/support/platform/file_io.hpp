#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <support/error.hpp>

// File operations whose system calls differ between platforms. Failures of
// the descriptor-level calls are left in errno, as the C library's are.
namespace support::platform {

// Open `path` for reading bytes as they are (no line-end translation); a
// descriptor, or -1.
int open_read_only(const std::filesystem::path& path);

// Write what the descriptor `fd` takes of `bytes` at once: the count, or -1.
// A pipe whose reader has gone fails with EPIPE on every platform (Windows
// reports it as ERROR_NO_DATA or ERROR_BROKEN_PIPE, which its C library
// turns into EINVAL).
long write_some(int fd, std::string_view bytes);

// Read up to `size` bytes at `offset` of the file `fd` without moving its
// position: the count, or -1.
long read_at(int fd, char* buffer, std::size_t size, std::uint64_t offset);

// Cut the file `fd` to nothing: 0, or -1.
int truncate_to_empty(int fd);

// Remove the file at `path`: 0, or -1.
int remove_file(const std::filesystem::path& path);

// The file that replacing `path` must replace: a symbolic link is followed,
// so a linked configuration file stays linked.
std::filesystem::path replacement_target(const std::filesystem::path& path);

}  // namespace support::platform
