#pragma once

#include <cstddef>
#include <string_view>

namespace support::unicode {

// One decoded character of UTF-8 text. Bytes that do not start a well-formed
// sequence decode one at a time with `valid` false, so text of unknown origin
// can still be walked without splitting a well-formed character.
struct Decoded {
    char32_t code_point;
    std::size_t length;  // bytes taken, at least 1 for non-empty input
    bool valid;
};

// Decode the character at the start of `text` (which must not be empty).
Decoded decode_first(std::string_view text);

// Whether `code_point` has the Unicode White_Space property.
bool is_white_space(char32_t code_point);

// Return `text` without its leading and trailing White_Space characters.
std::string_view trim(std::string_view text);

}  // namespace support::unicode
