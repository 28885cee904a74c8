#if !defined(_WIN32)

#include <support/platform/files.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace support::platform {

namespace {

std::error_code last_code() { return std::error_code(errno, std::generic_category()); }

}  // namespace

std::error_code create_new_file(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return last_code();
    }
    ::close(fd);
    return {};
}

}  // namespace support::platform

#endif
