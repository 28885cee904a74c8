#pragma once

#include <string>
#include <string_view>

#include <support/error.hpp>

// Windows only: conversions between the UTF-8 text used everywhere in ov and
// the UTF-16 text of the Windows API, and the texts of Windows error codes.
namespace support::platform {

// `text` as UTF-8. An unpaired surrogate, which Windows allows in file
// names, the command line and the environment, is written in the three-byte
// form of its value: not valid UTF-8, so it is refused wherever text must be
// valid, as bytes that are not UTF-8 are on other systems, and `widen` gives
// it back, so a path names the same file.
std::string narrow(std::wstring_view text);

// `text` as UTF-16: the inverse of `narrow` (the three-byte form of a
// surrogate gives that surrogate); other invalid UTF-8 becomes U+FFFD.
std::wstring widen(std::string_view text);

// The system's description of the Windows error `code`, without the line
// break it ends with, such as "Access is denied.".
std::string error_text(unsigned long code);

// An error whose single message is `error_text(code)`.
Error error_of(unsigned long code);

}  // namespace support::platform
