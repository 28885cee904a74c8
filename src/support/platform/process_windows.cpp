#include <windows.h>

#include <support/platform/command_line.hpp>
#include <support/platform/process.hpp>
#include <support/platform/wide_windows.hpp>

namespace support::platform {

support::Status spawn_detached(const std::vector<std::string>& argv) {
    if (argv.empty()) {
        return std::unexpected(platform::error_of(ERROR_INVALID_PARAMETER));
    }
    std::wstring command = platform::widen(platform::quote_command_line(argv));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    // No application name: the first word is looked up like a typed command
    // (the program's directory, the system directories, then PATH).
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        support::Error error = platform::error_of(GetLastError());
        return std::unexpected(support::context(std::move(error), "start " + argv[0]));
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return {};
}

}  // namespace support::platform
