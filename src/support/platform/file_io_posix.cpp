#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <support/fs.hpp>
#include <support/platform/file_io.hpp>

namespace support::platform {

int open_read_only(const std::filesystem::path& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

long write_some(int fd, std::string_view bytes) { return ::write(fd, bytes.data(), bytes.size()); }

long read_at(int fd, char* buffer, std::size_t size, std::uint64_t offset) {
    return ::pread(fd, buffer, size, static_cast<off_t>(offset));
}

int truncate_to_empty(int fd) { return ::ftruncate(fd, 0); }

int remove_file(const std::filesystem::path& path) { return ::unlink(path.c_str()); }

}  // namespace support::platform
