#include <windows.h>
// After windows.h:
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <support/platform/descriptor_io.hpp>
#include <support/platform/file.hpp>
#include <support/platform/startup.hpp>

namespace support::platform {

namespace {

// The most the C library's calls take at once.
unsigned chunk_of(std::size_t size) { return static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)); }

}  // namespace

int open_descriptor_for_reading(const std::filesystem::path& path) {
    return ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY);
}

int close_descriptor(int fd) { return ::_close(fd); }

std::int64_t descriptor_size(int fd) {
    struct _stat64 info {};
    return ::_fstat64(fd, &info) == 0 ? info.st_size : -1;
}

long read_descriptor(int fd, std::span<char> buffer) {
    return ::_read(fd, buffer.data(), chunk_of(buffer.size()));
}

long read_descriptor_at(int fd, std::span<char> buffer, std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xffffffffu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), buffer.data(), chunk_of(buffer.size()), &got,
                  &at)) {
        if (GetLastError() == ERROR_HANDLE_EOF) {
            return 0;
        }
        errno = EIO;
        return -1;
    }
    return static_cast<long>(got);
}

int truncate_descriptor(int fd) {
    if (const errno_t error = ::_chsize_s(fd, 0); error != 0) {
        errno = error;
        return -1;
    }
    return 0;
}

int sync_descriptor(int fd) { return ::_commit(fd); }

int unlink_path(const std::filesystem::path& path) { return ::_wunlink(path.c_str()); }

long write_descriptor(int fd, std::string_view bytes) {
    const int written = ::_write(fd, bytes.data(), chunk_of(bytes.size()));
    if (written < 0) {
        // The C library keeps the system's own code beside errno. Each of
        // these says the reading end is gone: an anonymous pipe gives the
        // first two, a pipe whose other side never connected or has left
        // (and Wine, for a closed pipe of the host) the third; the library
        // turns them into EINVAL.
        const unsigned long code = _doserrno;
        if (code == ERROR_NO_DATA || code == ERROR_BROKEN_PIPE || code == ERROR_PIPE_NOT_CONNECTED) {
            errno = EPIPE;
        }
    }
    return written;
}

void exit_at_once(int status) {
    restore_console_output();
    ::_exit(status);
}

}  // namespace support::platform
