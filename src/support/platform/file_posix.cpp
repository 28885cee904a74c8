#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <support/platform/descriptor_io.hpp>
#include <support/platform/file.hpp>

namespace support::platform {

int open_descriptor_for_reading(const std::filesystem::path& path) {
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

int close_descriptor(int fd) { return ::close(fd); }

std::int64_t descriptor_size(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? info.st_size : -1;
}

long read_descriptor(int fd, std::span<char> buffer) { return ::read(fd, buffer.data(), buffer.size()); }

long read_descriptor_at(int fd, std::span<char> buffer, std::uint64_t offset) {
    return ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
}

int truncate_descriptor(int fd) { return ::ftruncate(fd, 0); }

int sync_descriptor(int fd) { return ::fsync(fd); }

int unlink_path(const std::filesystem::path& path) { return ::unlink(path.c_str()); }

long write_descriptor(int fd, std::string_view bytes) { return ::write(fd, bytes.data(), bytes.size()); }

void exit_at_once(int status) { ::_exit(status); }

}  // namespace support::platform
