#pragma once

// Which operating system this build is for, as constants: the one place
// outside the platform's own sources where the systems are told apart, so
// that other code asks `if constexpr` instead of testing the compiler's
// macros.
namespace support::platform {

enum class System { windows, macos, other_unix };

#if defined(_WIN32)
inline constexpr System k_system = System::windows;
#elif defined(__APPLE__)
inline constexpr System k_system = System::macos;
#else
inline constexpr System k_system = System::other_unix;
#endif

// Whether this build runs on Windows, where a plain console has no HOME and
// the user's profile directory stands in for it.
inline constexpr bool k_windows = k_system == System::windows;

}  // namespace support::platform
