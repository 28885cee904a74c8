#include <windows.h>

#include <support/platform/terminal.hpp>

namespace support::platform {

namespace {

// A console, not just a character device (the C library counts NUL too).
bool is_console(DWORD stream) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(stream), &mode) != 0;
}

}  // namespace

bool stdout_is_terminal() { return is_console(STD_OUTPUT_HANDLE); }

bool stderr_is_terminal() { return is_console(STD_ERROR_HANDLE); }

std::optional<std::size_t> stdout_width() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) {
        return std::nullopt;
    }
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    if (columns <= 0) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(columns);
}

}  // namespace support::platform
