#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Text styling and layout shared by the help and error renderers.
namespace support::args::style {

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

}  // namespace support::args::style
