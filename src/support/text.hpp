#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Splitting, trimming and reading ASCII text, and wrapping text for the
// terminal by display width.
namespace support::text {

// The pieces of `text` between occurrences of `separator` (an empty text is
// one empty piece).
std::vector<std::string_view> split(std::string_view text, char separator);

// `text` without the spaces, tabs, carriage returns and line feeds at its
// ends (the blanks of protocol text; support::unicode::trim is for what
// people type).
std::string_view trim_ascii_blanks(std::string_view text);

// The value of the hexadecimal digit `c` (either case), or -1 when `c` is
// not one.
int hex_value(char c);

// What becomes of a word wider than the line.
enum class LongWords {
    split,  // cut between grapheme clusters
    keep,   // left whole, on a line of its own
};

// One line (no '\n') wrapped to `width` display columns, broken at spaces
// (the space at a break is dropped).
std::vector<std::string> wrap_line(std::string_view line, std::size_t width, LongWords long_words);

// Every '\n'-separated line of `text`, wrapped.
std::vector<std::string> wrap(std::string_view text, std::size_t width, LongWords long_words);

}  // namespace support::text
