#include <support/platform/file.hpp>

#include <cerrno>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include <support/platform/descriptor_io.hpp>
#include <support/platform/os_error.hpp>

namespace support::platform {

namespace {

// The standard streams by their descriptors, the same on every system.
constexpr int k_standard_input = 0;
constexpr int k_standard_output = 1;
constexpr int k_standard_error = 2;

// Nothing when a call that fails with -1 and errno returned `result` >= 0.
Status checked(long long result) {
    if (result < 0) {
        return std::unexpected(last_errno_error());
    }
    return {};
}

// `read()`, taken up again after an interruption.
template <class Read>
long without_interruptions(Read read) {
    for (;;) {
        const long got = read();
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

// Write all of `bytes` to `fd`, going on after interrupted and partial
// writes: 0, or the error number of the first failed write.
int write_whole(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const long written = write_descriptor(fd, bytes);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

}  // namespace

File::File(File&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        (void)close();
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

File::~File() { (void)close(); }

Status File::close() {
    if (descriptor_ < 0) {
        return {};
    }
    return checked(close_descriptor(std::exchange(descriptor_, -1)));
}

Result<File> open_for_reading(const std::filesystem::path& path) {
    File file(open_descriptor_for_reading(path));
    OV_TRY(checked(file.descriptor()));
    return file;
}

Result<std::uint64_t> size_of(const File& file) {
    const std::int64_t size = descriptor_size(file.descriptor());
    OV_TRY(checked(size));
    return static_cast<std::uint64_t>(size);
}

Result<std::size_t> read_some(const File& file, std::span<char> buffer) {
    const long got = without_interruptions([&] { return read_descriptor(file.descriptor(), buffer); });
    OV_TRY(checked(got));
    return static_cast<std::size_t>(got);
}

Result<std::size_t> read_at(const File& file, std::span<char> buffer, std::uint64_t offset) {
    const long got =
        without_interruptions([&] { return read_descriptor_at(file.descriptor(), buffer, offset); });
    OV_TRY(checked(got));
    return static_cast<std::size_t>(got);
}

Status write_all(const File& file, std::string_view bytes) {
    if (const int error = write_whole(file.descriptor(), bytes); error != 0) {
        return std::unexpected(errno_error(error));
    }
    return {};
}

Status truncate_to_empty(const File& file) { return checked(truncate_descriptor(file.descriptor())); }

Status sync_to_disk(const File& file) { return checked(sync_descriptor(file.descriptor())); }

Status remove_file(const std::filesystem::path& path) { return checked(unlink_path(path)); }

Result<Delivery> write_standard_output(std::string_view bytes) {
    const int error = write_whole(k_standard_output, bytes);
    if (error == EPIPE) {
        return Delivery::reader_gone;
    }
    if (error != 0) {
        return std::unexpected(make_error(fmt::format(
            "{} (os error {})", std::error_code(error, std::generic_category()).message(), error)));
    }
    return Delivery::whole;
}

void write_standard_error(std::string_view bytes) { (void)write_whole(k_standard_error, bytes); }

Result<std::optional<char>> read_standard_input_byte() {
    char byte = 0;
    const long got =
        without_interruptions([&] { return read_descriptor(k_standard_input, std::span<char>(&byte, 1)); });
    if (got == 1) {
        return byte;
    }
    // A closed standard input has nothing to say, like one at its end.
    if (got == 0 || errno == EBADF) {
        return std::nullopt;
    }
    return std::unexpected(last_errno_error());
}

}  // namespace support::platform
