#pragma once

#include <string>
#include <string_view>

#include <support/error.hpp>

// Windows only: conversions between the UTF-8 text used everywhere in ov and
// the UTF-16 text of the Windows API, and the texts of Windows error codes.
namespace support::platform {

// `text` as UTF-16; invalid UTF-8 becomes U+FFFD.
std::wstring widen(std::string_view text);

// `text` as UTF-8; unpaired surrogates become U+FFFD.
std::string narrow(std::wstring_view text);

// The system's description of the Windows error `code`, without the line
// break it ends with, such as "Access is denied.".
std::string error_text(unsigned long code);

// An error whose single message is `error_text(code)`.
Error error_of(unsigned long code);

}  // namespace support::platform
