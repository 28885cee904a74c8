#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include <support/error.hpp>

// Open files of the operating system, and the calls on them that differ
// between systems. Each call that fails returns the system's description
// of the failure as its error.
namespace support::platform {

// An open file, closed when it is dropped: a descriptor (on Windows one of
// the C library's, which owns the file's HANDLE). Every facility here that
// holds a file holds it as one of these: reading, uploads, replacement
// files, the update's new file, a child's pipes, locks, and on POSIX the
// terminal of the console prompt.
class File {
  public:
    File() = default;
    // Take over the open descriptor `descriptor` (-1: none).
    explicit File(int descriptor) : descriptor_(descriptor) {}
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    bool is_open() const { return descriptor_ >= 0; }
    int descriptor() const { return descriptor_; }

    // Close the file now; the system's error of the close (where a delayed
    // write may fail), none for a file that is not open.
    Status close();

  private:
    int descriptor_ = -1;
};

// Open `path` for reading bytes as they are (no line-end translation).
Result<File> open_for_reading(const std::filesystem::path& path);

// The size in bytes of the open file `file` by its metadata (0 for what has
// none, such as a pipe).
Result<std::uint64_t> size_of(const File& file);

// Read what `file` has of the next `buffer.size()` bytes: the count, 0 at
// its end. An interrupted read is taken up again.
Result<std::size_t> read_some(const File& file, std::span<char> buffer);

// Read up to `buffer.size()` bytes at `offset` of `file` without moving its
// position: the count, 0 at its end. An interrupted read is taken up again.
Result<std::size_t> read_at(const File& file, std::span<char> buffer, std::uint64_t offset);

// Write all of `bytes` to `file`, going on after interrupted and partial
// writes.
Status write_all(const File& file, std::string_view bytes);

// Cut `file` to nothing.
Status truncate_to_empty(const File& file);

// Flush what was written to `file` to the disk.
Status sync_to_disk(const File& file);

// Remove the file at `path`.
Status remove_file(const std::filesystem::path& path);

// What became of a write to standard output.
enum class Delivery {
    whole,
    // Its reader has gone away: a closed pipe (EPIPE; on Windows
    // ERROR_NO_DATA, ERROR_BROKEN_PIPE or ERROR_PIPE_NOT_CONNECTED).
    reader_gone,
};

// Write all of `bytes` to standard output. Any failure but a reader gone is
// an error whose message is the system's description and number, such as
// "No space left on device (os error 28)".
Result<Delivery> write_standard_output(std::string_view bytes);

// Write all of `bytes` to standard error. A failure is ignored: there is
// nowhere left to report it.
void write_standard_error(std::string_view bytes);

// The next byte of standard input, read alone so that nothing after it is
// taken from a shared input; absent at its end and when standard input is
// closed.
Result<std::optional<char>> read_standard_input_byte();

// End the process at once with `status`, without running destructors or
// flushing anything.
[[noreturn]] void exit_at_once(int status);

}  // namespace support::platform
