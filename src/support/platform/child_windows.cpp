#include <windows.h>

#include <support/platform/child.hpp>
#include <support/platform/command_line.hpp>
#include <support/platform/handle_windows.hpp>
#include <support/platform/wide_windows.hpp>

#include <array>
#include <system_error>
#include <thread>

#include <fmt/format.h>

namespace support::platform {

namespace {

// A pipe whose read end stays with this process and whose write end the
// child inherits.
DWORD open_pipe(Handle& read, Handle& write) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE r = nullptr;
    HANDLE w = nullptr;
    if (!CreatePipe(&r, &w, &inherit, 0)) {
        return GetLastError();
    }
    read.value = r;
    write.value = w;
    if (!SetHandleInformation(r, HANDLE_FLAG_INHERIT, 0)) {
        return GetLastError();
    }
    return ERROR_SUCCESS;
}

void read_all(HANDLE from, std::string& into) {
    std::array<char, 65536> buffer{};
    DWORD got = 0;
    while (ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got > 0) {
        into.append(buffer.data(), got);
    }
}

// Exit codes as Windows tools show them: small ones in decimal, the status
// codes of a crash (0xC0000005 and the like) in hexadecimal.
std::string describe_exit_code(DWORD code) {
    if (code >= 0xC0000000u) {
        return fmt::format("exit code: {:#x}", code);
    }
    return fmt::format("exit code: {}", code);
}

}  // namespace

Result<Captured> run_captured(const std::filesystem::path& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv{narrow(program.wstring())};
    argv.insert(argv.end(), args.begin(), args.end());
    std::wstring command = widen(quote_command_line(argv));

    Handle out_read;
    Handle out_write;
    Handle err_read;
    Handle err_write;
    if (const DWORD error = open_pipe(out_read, out_write); error != ERROR_SUCCESS) {
        return std::unexpected(error_of(error));
    }
    if (const DWORD error = open_pipe(err_read, err_write); error != ERROR_SUCCESS) {
        return std::unexpected(error_of(error));
    }
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle nothing(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (nothing.value == INVALID_HANDLE_VALUE) {
        return std::unexpected(error_of(GetLastError()));
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing.value;
    startup.hStdOutput = out_write.value;
    startup.hStdError = err_write.value;
    PROCESS_INFORMATION process{};
    // The program by its path (no search), the command line for its argv.
    const std::wstring application = program.wstring();
    if (!CreateProcessW(application.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &process)) {
        return std::unexpected(error_of(GetLastError()));
    }
    Handle child(process.hProcess);
    CloseHandle(process.hThread);
    // Only the child holds the write ends now, so the reads end with it.
    out_write.reset();
    err_write.reset();
    nothing.reset();

    Captured captured;
    // Both pipes drained at once, so a child that fills one cannot block.
    std::thread err_reader;
    try {
        err_reader = std::thread([&] { read_all(err_read.value, captured.err); });
    } catch (const std::system_error& error) {
        TerminateProcess(child.value, 1);
        return std::unexpected(make_error(error.what()));
    }
    read_all(out_read.value, captured.out);
    err_reader.join();

    WaitForSingleObject(child.value, INFINITE);
    DWORD code = 0;
    if (!GetExitCodeProcess(child.value, &code)) {
        return std::unexpected(error_of(GetLastError()));
    }
    captured.success = code == 0;
    captured.status = describe_exit_code(code);
    return captured;
}

}  // namespace support::platform
