#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 text: decoding, validity, repair, White_Space, ASCII case, and the
// grapheme clusters and terminal widths of text.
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

// Whether `text` is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

// `text` with every maximal ill-formed part (the longest start of a
// well-formed sequence, or a single byte) replaced by one U+FFFD.
std::string lossy(std::string_view text);

// The UTF-8 bytes of `code_point` (which must be a Unicode scalar value, or a
// surrogate, which gets the three-byte form that is not valid UTF-8).
std::string encode_utf8(char32_t code_point);

// Whether `code_point` has the Unicode White_Space property.
bool is_white_space(char32_t code_point);

// Return `text` without its leading and trailing White_Space characters.
std::string_view trim(std::string_view text);

// Whether `text` is empty or White_Space only.
bool is_blank(std::string_view text);

// `text` with its ASCII letters lower-cased; other bytes unchanged.
std::string ascii_lowercase(std::string_view text);

// One user-perceived character: an extended grapheme cluster, such as a
// letter with its combining marks or an emoji with its modifiers.
struct Grapheme {
    std::size_t length;  // bytes taken, at least 1 for non-empty input
    std::size_t width;   // terminal columns: 0, 1 or 2
};

// The grapheme cluster at the start of `text` (which must not be empty). An
// ill-formed byte is a cluster of its own, one column wide; control
// characters take no column.
Grapheme first_grapheme(std::string_view text);

// The number of terminal columns `text` takes, cluster by cluster.
std::size_t display_width(std::string_view text);

}  // namespace support::unicode
