/*
 * decode_first is the UTF-8 decoder everything else here uses: it reads one sequence and reports
 * anything it rejects as a single invalid byte. is_valid_utf8, lossy and trim walk text with it,
 * first_grapheme groups code points into clusters by utf8proc's break rules and the widths below,
 * and display_width adds up the cluster widths. decode_first, ill_formed_length and first_grapheme
 * read text.front(), so they need non-empty text.
 */
#include <support/unicode.hpp>

#include <utf8proc.h>

#include <algorithm>

namespace support::unicode {
namespace {

// Columns of one character: none for controls, else the width Unicode's
// East Asian Width and emoji presentation data give it.
std::size_t column_width(char32_t code_point) {
    // C0 controls, DEL and C1 controls count zero columns, as does anything utf8proc gives a width
    // of zero or less.
    if (code_point < 0x20 || (code_point >= 0x7F && code_point < 0xA0)) {
        return 0;
    }
    const int width = utf8proc_charwidth(static_cast<utf8proc_int32_t>(code_point));
    return width > 0 ? static_cast<std::size_t>(width) : 0;
}

bool is_continuation(unsigned char byte) { return (byte & 0xC0U) == 0x80U; }

// The lead byte itself is returned as the code point, with length 1 and not valid.
Decoded invalid_byte(std::string_view text) { return {static_cast<unsigned char>(text.front()), 1, false}; }

// Length of the trailing White_Space character ending at `text.size()`, or 0.
std::size_t trailing_white_space_length(std::string_view text) {
    // A UTF-8 sequence is at most four bytes; find where the last one starts.
    for (std::size_t length = 1; length <= 4 && length <= text.size(); ++length) {
        const std::string_view tail = text.substr(text.size() - length);
        if (is_continuation(static_cast<unsigned char>(tail.front()))) {
            continue;
        }
        const Decoded decoded = decode_first(tail);
        // The first non-continuation byte decides: if it does not decode to exactly the remaining
        // bytes as white space, the result is 0.
        if (decoded.valid && decoded.length == length && is_white_space(decoded.code_point)) {
            return length;
        }
        return 0;
    }
    return 0;
}

// The bytes of the maximal ill-formed part at the start of `text`, whose
// first byte does not start a well-formed sequence: the lead byte and the
// continuation bytes that a well-formed sequence could still have had.
std::size_t ill_formed_length(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text.front());
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0, C1, F5 and above, and lone continuation bytes keep length 0, so they make up a one-byte
    // part.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // Narrowed second-byte ranges keep out overlong forms (E0, F0), surrogates (ED) and values
        // past U+10FFFF (F4); ED A0 stops at A0, so ED is a part alone.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    std::size_t taken = 1;
    while (taken < length && taken < text.size()) {
        const auto next = static_cast<unsigned char>(text[taken]);
        // Only the second byte uses the narrowed range; later bytes accept any continuation byte.
        if (next < (taken == 1 ? low : 0x80) || next > (taken == 1 ? high : 0xBF)) {
            break;
        }
        ++taken;
    }
    return taken;
}

}  // namespace

Decoded decode_first(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text.front());
    if (lead < 0x80U) {
        return {lead, 1, true};
    }
    std::size_t length = 0;
    char32_t code_point = 0;
    char32_t minimum = 0;
    // Leads C0 and C1 pass this test, but the overlong check below rejects them.
    if ((lead & 0xE0U) == 0xC0U) {
        length = 2;
        code_point = lead & 0x1FU;
        minimum = 0x80;
    } else if ((lead & 0xF0U) == 0xE0U) {
        length = 3;
        code_point = lead & 0x0FU;
        minimum = 0x800;
    } else if ((lead & 0xF8U) == 0xF0U) {
        length = 4;
        code_point = lead & 0x07U;
        minimum = 0x10000;
    } else {
        return invalid_byte(text);
    }
    // A sequence cut short by the end of the text counts as one invalid lead byte.
    if (text.size() < length) {
        return invalid_byte(text);
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!is_continuation(byte)) {
            return invalid_byte(text);
        }
        // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        code_point = (code_point << 6U) | (byte & 0x3FU);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if (code_point < minimum || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
        return invalid_byte(text);
    }
    return {code_point, length, true};
}

bool is_valid_utf8(std::string_view text) {
    while (!text.empty()) {
        const Decoded decoded = decode_first(text);
        if (!decoded.valid) {
            return false;
        }
        text.remove_prefix(decoded.length);
    }
    return true;
}

std::string lossy(std::string_view text) {
    static constexpr std::string_view k_replacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const Decoded decoded = decode_first(text);
        if (decoded.valid) {
            out.append(text.substr(0, decoded.length));
            text.remove_prefix(decoded.length);
        } else {
            out.append(k_replacement);
            // One replacement stands for a whole maximal ill-formed part, not one per byte: E2 82
            // followed by "A" gives one replacement, then "A".
            text.remove_prefix(ill_formed_length(text));
        }
    }
    return out;
}

// The encoded form is chosen by value range: U+00E9 gives C3 A9 and U+20AC gives E2 82 AC.
std::string encode_utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::string_view trim(std::string_view text) {
    while (!text.empty()) {
        const Decoded decoded = decode_first(text);
        // Trimming at the front stops at an invalid byte and leaves it in place.
        if (!decoded.valid || !is_white_space(decoded.code_point)) {
            break;
        }
        text.remove_prefix(decoded.length);
    }
    // The end is stripped one character at a time, because the start of the last UTF-8 sequence
    // must be found by searching backwards.
    while (const std::size_t length = trailing_white_space_length(text)) {
        text.remove_suffix(length);
    }
    return text;
}

bool is_blank(std::string_view text) { return trim(text).empty(); }

// Only A to Z change; the bytes of multibyte characters are all 0x80 or above and pass through
// untouched.
std::string ascii_lowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

Grapheme first_grapheme(std::string_view text) {
    const Decoded first = decode_first(text);
    if (!first.valid) {
        // An invalid byte is a cluster of its own, counted one column wide.
        return {first.length, 1};
    }
    // Plain ASCII followed by ASCII (the common case) is a cluster alone,
    // but for the CR LF pair.
    if (first.code_point < 0x80 && (text.size() == 1 || static_cast<unsigned char>(text[1]) < 0x80) &&
        !(first.code_point == '\r' && text.size() > 1 && text[1] == '\n')) {
        return {1, column_width(first.code_point)};
    }
    Grapheme grapheme{first.length, column_width(first.code_point)};
    // The state carries utf8proc's break context from pair to pair, which rules spanning more than
    // two code points need, such as pairs of regional indicators.
    utf8proc_int32_t state = 0;
    auto previous = static_cast<utf8proc_int32_t>(first.code_point);
    while (grapheme.length < text.size()) {
        const Decoded next = decode_first(text.substr(grapheme.length));
        const auto code_point = static_cast<utf8proc_int32_t>(next.code_point);
        // An invalid byte ends the cluster here and then forms a cluster of its own.
        if (!next.valid || utf8proc_grapheme_break_stateful(previous, code_point, &state)) {
            break;
        }
        // A cluster is as wide as its widest part: a base letter with marks
        // keeps the letter's width, an emoji with a modifier stays two.
        grapheme.width = std::max(grapheme.width, column_width(next.code_point));
        grapheme.length += next.length;
        previous = code_point;
    }
    return grapheme;
}

// "e" followed by U+0301 is one cluster of width 1, and "a\tb" is 2, because the tab counts zero
// columns.
std::size_t display_width(std::string_view text) {
    std::size_t width = 0;
    while (!text.empty()) {
        const Grapheme grapheme = first_grapheme(text);
        width += grapheme.width;
        text.remove_prefix(grapheme.length);
    }
    return width;
}

}  // namespace support::unicode
