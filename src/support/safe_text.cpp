/*
 * is_safe_text checks ASCII a byte at a time and decodes every other sequence with decode_first.
 * safe_text first uses it to return input that needs nothing as a plain copy; otherwise it walks
 * the text the same way, escaping each rejected byte or C1 character and copying everything else.
 * The two must reject exactly the same characters.
 */
#include <support/safe_text.hpp>

#include <support/unicode.hpp>

namespace support {
namespace {

constexpr char k_hex[] = "0123456789abcdef";

bool is_shown_ascii(unsigned char byte) {
    // Printable ASCII from space upward except DEL, plus line feed and tab; carriage return is
    // escaped.
    return (byte >= 0x20 && byte != 0x7F) || byte == '\n' || byte == '\t';
}

bool is_c1(char32_t code_point) { return code_point >= 0x80 && code_point <= 0x9F; }

void append_byte_escape(std::string& out, unsigned char byte) {
    out += "\\x";
    // High nibble first, then low: 0x1b gives "\x1b".
    out += k_hex[byte >> 4];
    out += k_hex[byte & 0x0F];
}

}  // namespace

bool is_safe_text(std::string_view text) {
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text.front());
        if (byte < 0x80) {
            if (!is_shown_ascii(byte)) {
                return false;
            }
            text.remove_prefix(1);
            continue;
        }
        const unicode::Decoded decoded = unicode::decode_first(text);
        if (!decoded.valid || is_c1(decoded.code_point)) {
            return false;
        }
        text.remove_prefix(decoded.length);
    }
    return true;
}

std::string safe_text(std::string_view text) {
    if (is_safe_text(text)) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size() + 16);
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text.front());
        if (byte < 0x80) {
            if (is_shown_ascii(byte)) {
                out += static_cast<char>(byte);
            } else {
                append_byte_escape(out, byte);
            }
            text.remove_prefix(1);
            continue;
        }
        const unicode::Decoded decoded = unicode::decode_first(text);
        if (!decoded.valid) {
            // An invalid decode has length 1, so only this byte is escaped and the next byte is
            // tried on its own.
            append_byte_escape(out, byte);
        } else if (is_c1(decoded.code_point)) {
            out += "\\u00";
            out += k_hex[decoded.code_point >> 4];
            out += k_hex[decoded.code_point & 0x0F];
        } else {
            out.append(text.substr(0, decoded.length));
        }
        text.remove_prefix(decoded.length);
    }
    return out;
}

}  // namespace support
