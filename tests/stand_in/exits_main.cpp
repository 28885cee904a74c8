// A program that sets up its standard streams as ov does and then ends in
// the way its argument names, for the tests of what ov leaves behind in the
// console (tests/unit/support/startup_windows_test.cpp). With `around {how}`
// it sets the console's output code page to 850, runs itself with `{how}` in
// the same console, and then prints the code page it finds.

#include <windows.h>
// After windows.h:
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <support/fatal.hpp>
#include <support/platform/startup.hpp>

namespace {

int run_around(const std::string& how) {
    _setmode(1, _O_BINARY);
    // A Ctrl-C of the inner run reaches every program of the console.
    SetConsoleCtrlHandler(nullptr, TRUE);
    if (!SetConsoleOutputCP(850)) {
        std::fputs("no console\n", stderr);
        return 70;
    }
    wchar_t self[32768];
    const DWORD length = GetModuleFileNameW(nullptr, self, 32768);
    std::wstring command = L"\"" + std::wstring(self, length) + L"\" " + std::wstring(how.begin(), how.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(self, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::fprintf(stderr, "cannot start itself: %lu\n", GetLastError());
        return 71;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::printf("%u\n", GetConsoleOutputCP());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "around") {
        return run_around(argv[2]);
    }
    if (argc != 2) {
        std::fputs("usage: ov_exit_stand_in [around] return|exit|fatal|closed-pipe|abort|terminate\n",
                   stderr);
        return 64;
    }
    support::platform::prepare_standard_streams();
    // What the console shows while it runs.
    std::printf("%u\n", GetConsoleOutputCP());
    std::fflush(stdout);
    const std::string how = argv[1];
    if (how == "exit") {
        std::exit(3);
    }
    if (how == "fatal") {
        support::fatal("internal failure: told to");
    }
    if (how == "closed-pipe") {
        support::end_by_sigpipe();
    }
    if (how == "abort") {
        std::abort();
    }
    if (how == "terminate") {
        std::terminate();
    }
    if (how == "ctrl-c") {
        SetConsoleCtrlHandler(nullptr, FALSE);
        GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        // Until the event has ended it.
        Sleep(30000);
    }
    return 0;
}
