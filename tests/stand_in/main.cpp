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

int main(int argc, char** argv) {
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
    }
    return behaviour->exit_code;
}
