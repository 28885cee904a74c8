#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Text styling and layout shared by the help and error renderers.
namespace support::cli::style {

enum class Role {
    header,   // section headings and "Usage:"
    literal,  // command and option names
    error,    // "error:"
    invalid,  // the offending word of a usage error
    valid,    // suggestions and the names of missing arguments
};

// Styles text with terminal escapes when `enabled`, else returns it as is.
struct Painter {
    bool enabled = false;

    std::string paint(std::string_view text, Role role) const;
};

// The width of `text` on a terminal, in characters.
std::size_t width_of(std::string_view text);

// Split `text` into lines of at most `width` characters, breaking at spaces
// (a longer word stands alone on its line); line breaks in `text` are kept.
std::vector<std::string> wrap(std::string_view text, std::size_t width);

}  // namespace support::cli::style
