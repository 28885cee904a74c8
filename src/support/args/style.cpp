#include <support/args/style.hpp>

namespace support::args::style {

namespace {

std::string_view escape_for(Role role) {
    switch (role) {
        case Role::header:
            return "\x1b[1m\x1b[4m";
        case Role::literal:
            return "\x1b[1m";
        case Role::error:
            return "\x1b[1m\x1b[31m";
        case Role::invalid:
            return "\x1b[33m";
        case Role::valid:
            return "\x1b[32m";
    }
    return "";
}

}  // namespace

std::string Painter::paint(std::string_view text, Role role) const {
    if (!enabled || text.empty()) {
        return std::string(text);
    }
    std::string painted(escape_for(role));
    painted += text;
    painted += "\x1b[0m";
    return painted;
}

}  // namespace support::args::style
