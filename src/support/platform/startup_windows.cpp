#include <windows.h>
// After windows.h:
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <support/platform/files.hpp>
#include <support/platform/self.hpp>
#include <support/platform/startup.hpp>
#include <support/platform/wide_windows.hpp>

namespace support::platform {

void prepare_standard_streams() {
    for (const int fd : {0, 1, 2}) {
        _setmode(fd, _O_BINARY);
    }
    SetConsoleOutputCP(CP_UTF8);
}

void remove_moved_aside_executable() {
    if (const Result<std::filesystem::path> exe = current_executable()) {
        DeleteFileW(moved_aside_path(*exe).c_str());
    }
}

void end_as_closed_pipe() { ::_exit(141); }

std::vector<std::string> command_line(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return {argv, argv + argc};
    }
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        arguments.push_back(narrow(wide[i]));
    }
    LocalFree(wide);
    return arguments;
}

}  // namespace support::platform
