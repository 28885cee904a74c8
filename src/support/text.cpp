/*
 * split and trim_ascii_blanks return views into the caller's text, which must outlive them.
 * wrap_line greedily packs space-separated words into lines of at most `width` display columns,
 * measured by unicode::display_width, and hands any word it starts a line with to split_word when
 * asked to split. wrap runs wrap_line on each piece from split.
 */
#include <support/text.hpp>
#include <support/unicode.hpp>
#include <utility>

namespace support::text {

namespace {

// `word` in pieces of at most `width` columns, between grapheme clusters (a
// single cluster wider than that still makes a piece of its own).
std::vector<std::string> split_word(std::string_view word, std::size_t width) {
    std::vector<std::string> out;
    std::string piece;
    std::size_t piece_width = 0;
    while (!word.empty()) {
        const auto grapheme = unicode::first_grapheme(word);
        // A piece is closed only when it is non-empty, so a cluster wider than `width` still gets
        // a piece of its own. With width 3, "abcdefg" gives "abc", "def", "g".
        if (piece_width + grapheme.width > width && !piece.empty()) {
            out.push_back(std::exchange(piece, {}));
            piece_width = 0;
        }
        piece.append(word.substr(0, grapheme.length));
        piece_width += grapheme.width;
        word.remove_prefix(grapheme.length);
    }
    // Even an empty word yields one empty piece, so the caller's pieces.back() always has an
    // element.
    out.push_back(std::move(piece));
    return out;
}

}  // namespace

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> out;
    while (true) {
        const std::size_t at = text.find(separator);
        // When no separator remains, `at` is npos and substr takes the rest: "a,,b" gives "a", "",
        // "b", and "a," ends with an empty piece.
        out.push_back(text.substr(0, at));
        if (at == std::string_view::npos) {
            return out;
        }
        text.remove_prefix(at + 1);
    }
}

std::string_view trim_ascii_blanks(std::string_view text) {
    constexpr std::string_view k_blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(k_blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    // find_last_not_of cannot return npos here, because `first` already found a non-blank.
    return text.substr(first, text.find_last_not_of(k_blanks) - first + 1);
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::vector<std::string> wrap_line(std::string_view line, std::size_t width, LongWords long_words) {
    // A line that fits is returned whole, with every space it has, runs of spaces included.
    if (unicode::display_width(line) <= width) {
        return {std::string(line)};
    }
    std::vector<std::string> out;
    std::string current;
    std::size_t current_width = 0;
    bool started = false;
    for (std::string_view word : split(line, ' ')) {
        const std::size_t word_width = unicode::display_width(word);
        // A word joins the current line only if it fits together with its separating space. With
        // width 10 and "hello big world", "hello big" is 9 columns and "world" would make 15, so
        // "world" starts a new line.
        if (started && current_width + 1 + word_width <= width) {
            current += ' ';
            current += word;
            current_width += 1 + word_width;
            continue;
        }
        if (started) {
            out.push_back(std::exchange(current, {}));
        }
        if (long_words == LongWords::split) {
            std::vector<std::string> pieces = split_word(word, width);
            for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
                out.push_back(std::move(pieces[i]));
            }
            // The last piece stays open so that following words can join it.
            current = std::move(pieces.back());
        } else {
            current = std::string(word);
        }
        current_width = unicode::display_width(current);
        started = true;
    }
    out.push_back(std::move(current));
    return out;
}

std::vector<std::string> wrap(std::string_view text, std::size_t width, LongWords long_words) {
    std::vector<std::string> out;
    for (std::string_view line : split(text, '\n')) {
        for (std::string& piece : wrap_line(line, width, long_words)) {
            out.push_back(std::move(piece));
        }
    }
    return out;
}

}  // namespace support::text
