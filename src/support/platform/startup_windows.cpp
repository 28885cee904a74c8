#include <windows.h>
// After windows.h:
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <support/platform/files.hpp>
#include <support/platform/self.hpp>
#include <support/platform/startup.hpp>
#include <support/platform/wide_windows.hpp>

namespace support::platform {

namespace {

// The console's output code page as this program found it, while the
// program has it set to UTF-8; zero otherwise. The console outlives the
// program and serves the programs that run in it after this one.
std::atomic<UINT> found_output_code_page{0};

// Ctrl-C, Ctrl-Break and a closed console window end the program from the
// default handler, which comes after this one; a child being waited for
// handles them first (child_windows.cpp).
BOOL WINAPI on_console_event(DWORD) {
    restore_console_output();
    return FALSE;
}

// abort (and so std::terminate) ends the program without the exit handlers.
void on_abort(int) { restore_console_output(); }

// A crash ends it from the unhandled-exception filter.
LPTOP_LEVEL_EXCEPTION_FILTER next_filter = nullptr;

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* exception) {
    restore_console_output();
    return next_filter != nullptr ? next_filter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void prepare_standard_streams() {
    for (const int fd : {0, 1, 2}) {
        _setmode(fd, _O_BINARY);
    }
    // No console (GetConsoleOutputCP gives 0), or one at UTF-8 already:
    // nothing to change, nothing to put back.
    const UINT found = GetConsoleOutputCP();
    if (found == 0 || found == CP_UTF8) {
        return;
    }
    found_output_code_page.store(found);
    std::atexit(restore_console_output);
    SetConsoleCtrlHandler(on_console_event, TRUE);
    std::signal(SIGABRT, on_abort);
    next_filter = SetUnhandledExceptionFilter(on_unhandled_exception);
    if (!SetConsoleOutputCP(CP_UTF8)) {
        found_output_code_page.store(0);
    }
}

void restore_console_output() {
    if (const UINT found = found_output_code_page.exchange(0); found != 0) {
        SetConsoleOutputCP(found);
    }
}

void remove_moved_aside_executable() {
    if (const Result<std::filesystem::path> exe = current_executable()) {
        DeleteFileW(moved_aside_path(*exe).c_str());
    }
}

void end_as_closed_pipe() {
    restore_console_output();
    ::_exit(141);
}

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
