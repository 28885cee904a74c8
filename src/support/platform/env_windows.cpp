#include <windows.h>

#include <support/platform/env.hpp>
#include <support/platform/wide_windows.hpp>

namespace support::platform {

std::optional<std::string> env_var(std::string_view name) {
    const std::wstring wide_name = widen(name);
    // The value may change size between the two calls; go again then.
    std::wstring value(64, L'\0');
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        const DWORD needed =
            GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (needed == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
                return std::nullopt;
            }
            return std::string();
        }
        if (needed < value.size()) {
            value.resize(needed);
            return narrow(value);
        }
        value.resize(needed);
    }
}

}  // namespace support::platform
