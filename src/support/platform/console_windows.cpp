#include <windows.h>

#include <fmt/format.h>
#include <atomic>
#include <support/platform/hidden_console.hpp>
#include <support/platform/secret_text.hpp>
#include <support/platform/wide_windows.hpp>

namespace support::platform {
namespace {

// The console handler runs on a thread of its own and can reach only static
// storage: the input handle to restore and its mode live here while a
// prompt is open (null: none open).
std::atomic<HANDLE> restore_handle{nullptr};
std::atomic<DWORD> saved_mode{0};

BOOL WINAPI restore_on_interrupt(DWORD) {
    if (const HANDLE input = restore_handle.load(); input != nullptr) {
        SetConsoleMode(input, saved_mode.load());
    }
    // Not handled here: the default handler ends the process as usual.
    return FALSE;
}

Error console_error(std::string_view what, std::string_view device) {
    return make_error(fmt::format("{} {}: {}", what, device, platform::error_text(GetLastError())));
}

}  // namespace

// The console's input and output opened directly, echo off and the Ctrl-C
// handler in place; the destructor undoes all of it in reverse order.
struct HiddenConsole::State {
    ~State() {
        if (mode_changed_) {
            SetConsoleMode(input_, saved_mode.load());
        }
        restore_handle.store(nullptr);
        if (handler_installed_) {
            SetConsoleCtrlHandler(restore_on_interrupt, FALSE);
        }
        if (output_ != INVALID_HANDLE_VALUE) {
            CloseHandle(output_);
        }
        if (input_ != INVALID_HANDLE_VALUE) {
            CloseHandle(input_);
        }
    }

    Status open() {
        input_ = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
        if (input_ == INVALID_HANDLE_VALUE) {
            return std::unexpected(make_error(fmt::format("no console to read from: cannot open CONIN$: {}",
                                                          platform::error_text(GetLastError()))));
        }
        output_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
        if (output_ == INVALID_HANDLE_VALUE) {
            return std::unexpected(console_error("cannot open", "CONOUT$"));
        }
        DWORD mode = 0;
        if (!GetConsoleMode(input_, &mode)) {
            return std::unexpected(console_error("read the settings of", "CONIN$"));
        }
        saved_mode.store(mode);
        restore_handle.store(input_);
        handler_installed_ = SetConsoleCtrlHandler(restore_on_interrupt, TRUE) != 0;
        const DWORD hidden =
            (mode | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) & ~static_cast<DWORD>(ENABLE_ECHO_INPUT);
        // Input typed before the prompt was echoed; it does not count.
        FlushConsoleInputBuffer(input_);
        if (!SetConsoleMode(input_, hidden)) {
            return std::unexpected(console_error("turn off echo on", "CONIN$"));
        }
        mode_changed_ = true;
        return {};
    }

    Status write_all(std::string_view text) const {
        const std::wstring wide = platform::widen(text);
        std::wstring_view rest = wide;
        while (!rest.empty()) {
            DWORD written = 0;
            if (!WriteConsoleW(output_, rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr)) {
                return std::unexpected(console_error("write to", "CONOUT$"));
            }
            rest.remove_prefix(written);
        }
        return {};
    }

    // Read up to the first line break or the end of input (Ctrl-Z); the
    // line break typed is not echoed with echo off, so it is shown here, and
    // what follows does not continue the prompt's line.
    Result<SecretString> read_line() const {
        std::wstring line;
        line.reserve(256);
        wchar_t chunk[256];
        Status status;
        while (true) {
            DWORD got = 0;
            if (!ReadConsoleW(input_, chunk, static_cast<DWORD>(std::size(chunk)), &got, nullptr)) {
                status = std::unexpected(console_error("read from", "CONIN$"));
                break;
            }
            if (got == 0) {
                break;
            }
            const std::wstring_view piece(chunk, got);
            const std::size_t end = piece.find(L'\n');
            platform::append_keeping_secret(line, piece.substr(0, end));
            if (end != std::wstring_view::npos) {
                break;
            }
        }
        platform::secure_zero(chunk, sizeof chunk);
        if (!line.empty() && line.back() == L'\r') {
            line.back() = L'\0';
            line.pop_back();
        }
        if (status) {
            status = write_all("\r\n");
        }
        std::string text = status ? platform::narrow(line) : std::string();
        platform::wipe_text(line);
        if (!status) {
            return std::unexpected(std::move(status).error());
        }
        return SecretString(std::move(text));
    }

    HANDLE input_ = INVALID_HANDLE_VALUE;
    HANDLE output_ = INVALID_HANDLE_VALUE;
    bool mode_changed_ = false;
    bool handler_installed_ = false;
};

HiddenConsole::HiddenConsole() : state_(std::make_unique<State>()) {}
HiddenConsole::~HiddenConsole() = default;
Status HiddenConsole::open() { return state_->open(); }
Status HiddenConsole::write(std::string_view text) { return state_->write_all(text); }
Result<SecretString> HiddenConsole::read_line() { return state_->read_line(); }

}  // namespace support::platform
