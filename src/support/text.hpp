#pragma once

#include <string>
#include <string_view>

// Small checks and conversions on UTF-8 text.
namespace support::text {

// Whether `text` is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

// The UTF-8 bytes of `code_point` (which must be a Unicode scalar value).
std::string encode_utf8(char32_t code_point);

// `text` with its ASCII letters lower-cased; other bytes unchanged.
std::string ascii_lowercase(std::string_view text);

}  // namespace support::text
