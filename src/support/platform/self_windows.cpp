#include <windows.h>

#include <support/platform/self.hpp>
#include <support/platform/wide_windows.hpp>

#include <string>

namespace support::platform {

Result<std::filesystem::path> current_executable() {
    // The length of the path is not known up front: grow the buffer until
    // the name fits (a cut name fills the buffer exactly).
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return std::unexpected(make_error(error_text(GetLastError())));
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        if (buffer.size() >= 32768) {
            return std::unexpected(make_error(error_text(ERROR_INSUFFICIENT_BUFFER)));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::uint64_t process_id() { return GetCurrentProcessId(); }

std::string_view operating_system() { return "windows"; }

}  // namespace support::platform
