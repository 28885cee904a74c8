#pragma once

#include <optional>
#include <string>
#include <string_view>

// The process's environment, as UTF-8 text on every platform.
namespace support::platform {

// The value of the environment variable `name`; absent when it is not set.
std::optional<std::string> env_var(std::string_view name);

// Whether this build runs on Windows, where a plain console has no HOME and
// the user's profile directory stands in for it.
#if defined(_WIN32)
inline constexpr bool k_windows = true;
#else
inline constexpr bool k_windows = false;
#endif

}  // namespace support::platform
