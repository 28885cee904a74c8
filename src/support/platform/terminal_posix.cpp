#include <support/platform/terminal.hpp>

#include <sys/ioctl.h>
#include <unistd.h>

namespace support::platform {

bool stdout_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

bool stderr_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

std::optional<std::size_t> stdout_width() {
    if (!stdout_is_terminal()) {
        return std::nullopt;
    }
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(size.ws_col);
}

}  // namespace support::platform
