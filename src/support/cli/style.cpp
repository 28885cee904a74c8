#include <support/cli/style.hpp>
#include <support/unicode.hpp>

namespace support::cli::style {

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

void wrap_paragraph(std::string_view text, std::size_t width, std::vector<std::string>& lines) {
    std::string line;
    std::size_t line_width = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view word = text.substr(start, end - start);
        start = end + 1;
        if (word.empty()) {
            continue;
        }
        std::size_t word_width = width_of(word);
        if (line_width > 0 && line_width + 1 + word_width > width) {
            lines.push_back(std::move(line));
            line.clear();
            line_width = 0;
        }
        if (line_width > 0) {
            line += ' ';
            ++line_width;
        }
        line += word;
        line_width += word_width;
    }
    lines.push_back(std::move(line));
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

std::size_t width_of(std::string_view text) {
    std::size_t width = 0;
    while (!text.empty()) {
        text.remove_prefix(unicode::decode_first(text).length);
        ++width;
    }
    return width;
}

std::vector<std::string> wrap(std::string_view text, std::size_t width) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        std::string_view paragraph = text.substr(start, end == std::string_view::npos ? end : end - start);
        wrap_paragraph(paragraph, width == 0 ? 1 : width, lines);
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

}  // namespace support::cli::style
