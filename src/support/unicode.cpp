#include <support/unicode.hpp>

namespace support::unicode {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0U) == 0x80U; }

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
        if (decoded.valid && decoded.length == length && is_white_space(decoded.code_point)) {
            return length;
        }
        return 0;
    }
    return 0;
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
    if (text.size() < length) {
        return invalid_byte(text);
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!is_continuation(byte)) {
            return invalid_byte(text);
        }
        code_point = (code_point << 6U) | (byte & 0x3FU);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if (code_point < minimum || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
        return invalid_byte(text);
    }
    return {code_point, length, true};
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::string_view trim(std::string_view text) {
    while (!text.empty()) {
        const Decoded decoded = decode_first(text);
        if (!decoded.valid || !is_white_space(decoded.code_point)) {
            break;
        }
        text.remove_prefix(decoded.length);
    }
    while (const std::size_t length = trailing_white_space_length(text)) {
        text.remove_suffix(length);
    }
    return text;
}

}  // namespace support::unicode
