#include <support/fatal.hpp>

#include <unistd.h>

#include <cerrno>

namespace support {

namespace {

void write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;  // nothing more can be reported
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

}  // namespace

void fatal(std::string report) {
    if (report.empty() || report.back() != '\n') {
        report.push_back('\n');
    }
    write_all(STDERR_FILENO, report.data(), report.size());
    ::_exit(101);
}

}  // namespace support
