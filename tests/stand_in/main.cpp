// The stand-in build (stand_in.hpp): reads what to do from the end of its own
// file and does it.

#include <windows.h>
// After windows.h:
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "stand_in.hpp"

namespace {

// Start this program again as the copy that never ends, with this one's
// standard output or with none; false when it cannot be started.
bool start_hanging_copy(const std::wstring& self, bool holding_output) {
    std::wstring command = L"\"" + self + L"\" " +
                           std::wstring(stand_in::k_hang_argument.begin(), stand_in::k_hang_argument.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (holding_output) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    } else {
        // Inherited from the one that started this program, and passed on
        // unless they are kept back.
        for (const DWORD stream : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
            SetHandleInformation(GetStdHandle(stream), HANDLE_FLAG_INHERIT, 0);
        }
    }
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(self.c_str(), command.data(), nullptr, nullptr, holding_output ? TRUE : FALSE,
                        holding_output ? 0 : DETACHED_PROCESS, nullptr, nullptr, &startup, &process)) {
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && argv[1] == stand_in::k_hang_argument) {
        for (;;) {
            Sleep(INFINITE);
        }
    }
    _setmode(1, _O_BINARY);
    _setmode(2, _O_BINARY);
    wchar_t name[32768];
    const DWORD length = GetModuleFileNameW(nullptr, name, 32768);
    std::ifstream file(std::filesystem::path(std::wstring(name, length)), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const std::optional<stand_in::Behaviour> behaviour = stand_in::behaviour_of(bytes);
    if (!behaviour) {
        std::fputs("stand-in: no behaviour appended to this file\n", stderr);
        return 70;
    }
    std::string args;
    for (int i = 1; i < argc; ++i) {
        args += (i > 1 ? " " : "");
        args += argv[i];
    }
    if (args != behaviour->expected_args) {
        std::fprintf(stderr, "stand-in: expected the arguments '%s', got '%s'\n",
                     behaviour->expected_args.c_str(), args.c_str());
        return 64;
    }
    std::fwrite(behaviour->out.data(), 1, behaviour->out.size(), stdout);
    std::fwrite(behaviour->err.data(), 1, behaviour->err.size(), stderr);
    std::fflush(stdout);
    std::fflush(stderr);
    switch (behaviour->then) {
        case stand_in::Then::exit:
            break;
        case stand_in::Then::hang:
            // Until it is ended from outside.
            for (;;) {
                Sleep(INFINITE);
            }
        case stand_in::Then::repeat:
            // Until its reader stops reading.
            while (!behaviour->out.empty() &&
                   std::fwrite(behaviour->out.data(), 1, behaviour->out.size(), stdout) ==
                       behaviour->out.size() &&
                   std::fflush(stdout) == 0) {
            }
            return 1;
        case stand_in::Then::leave_child_holding_output:
        case stand_in::Then::leave_child_on_its_own:
            if (!start_hanging_copy(std::wstring(name, length),
                                    behaviour->then == stand_in::Then::leave_child_holding_output)) {
                std::fputs("stand-in: cannot start its copy\n", stderr);
                return 71;
            }
            break;
    }
    return behaviour->exit_code;
}
