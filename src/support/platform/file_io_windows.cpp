#include <windows.h>
// After windows.h:
#include <fcntl.h>
#include <io.h>
#include <sddl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <support/platform/file_io.hpp>
#include <support/platform/wide_windows.hpp>

namespace support::platform {

int open_read_only(const std::filesystem::path& path) {
    return ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY);
}

long write_some(int fd, std::string_view bytes) {
    const auto chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30));
    const int written = ::_write(fd, bytes.data(), chunk);
    if (written < 0) {
        // The C library keeps the system's own code beside errno. Each of
        // these says the reading end is gone: an anonymous pipe gives the
        // first two, a pipe whose other side never connected or has left
        // (and Wine, for a closed pipe of the host) the third.
        const unsigned long error = _doserrno;
        if (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED) {
            errno = EPIPE;
        }
    }
    return written;
}

long read_at(int fd, char* buffer, std::size_t size, std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xffffffffu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!ReadFile(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), buffer, chunk, &got, &at)) {
        if (GetLastError() == ERROR_HANDLE_EOF) {
            return 0;
        }
        errno = EIO;
        return -1;
    }
    return static_cast<long>(got);
}

int truncate_to_empty(int fd) {
    const errno_t error = ::_chsize_s(fd, 0);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return 0;
}

int remove_file(const std::filesystem::path& path) { return ::_wunlink(path.c_str()); }

}  // namespace support::platform
