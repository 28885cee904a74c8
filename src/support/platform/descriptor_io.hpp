#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

// The system calls that the operations of file.hpp are built on, the part
// of them that differs between systems. Each fails as the C library does,
// with -1 and the error number in errno: for file.cpp, which turns that
// into an error, not for other callers.
namespace support::platform {

// Open `path` for reading bytes as they are (no line-end translation).
int open_descriptor_for_reading(const std::filesystem::path& path);

int close_descriptor(int fd);

// The size of the open file by its metadata (0 for what has none, such as
// a pipe).
std::int64_t descriptor_size(int fd);

// Read what `fd` has of the next `buffer.size()` bytes: the count, 0 at its
// end.
long read_descriptor(int fd, std::span<char> buffer);

// Read up to `buffer.size()` bytes at `offset` without moving the file's
// position: the count, 0 at its end.
long read_descriptor_at(int fd, std::span<char> buffer, std::uint64_t offset);

// Cut the file to nothing.
int truncate_descriptor(int fd);

// Flush the file's contents to the disk.
int sync_descriptor(int fd);

// Remove the file at `path`.
int unlink_path(const std::filesystem::path& path);

// Write what `fd` takes of `bytes` at once: the count. A pipe whose reader
// has gone fails with EPIPE on every system.
long write_descriptor(int fd, std::string_view bytes);

}  // namespace support::platform
