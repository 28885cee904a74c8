#include <support/url.hpp>

#include <idn2.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include <support/text.hpp>
#include <support/unicode.hpp>

namespace support::url {
namespace {

constexpr std::string_view k_relative = "relative URL without a base";
constexpr std::string_view k_empty_host = "empty host";
constexpr std::string_view k_invalid_port = "invalid port number";
constexpr std::string_view k_invalid_ipv4 = "invalid IPv4 address";
constexpr std::string_view k_invalid_ipv6 = "invalid IPv6 address";
constexpr std::string_view k_invalid_domain_character = "invalid domain character";
constexpr std::string_view k_invalid_idn = "invalid international domain name";

Error failure(std::string_view message) { return make_error(std::string(message)); }

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_hex(char c) { return support::text::hex_value(c) >= 0; }

bool is_special(std::string_view scheme) {
    for (const std::string_view special : {"ftp", "file", "http", "https", "ws", "wss"}) {
        if (scheme == special) {
            return true;
        }
    }
    return false;
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") {
        return 80;
    }
    if (scheme == "https" || scheme == "wss") {
        return 443;
    }
    if (scheme == "ftp") {
        return 21;
    }
    return std::nullopt;
}

// Leading and trailing C0 controls and spaces go, and so do tabs and line
// breaks anywhere.
std::string preprocess(std::string_view input) {
    while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) {
        input.remove_prefix(1);
    }
    while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) {
        input.remove_suffix(1);
    }
    std::string out;
    for (const char c : input) {
        if (c != '\t' && c != '\n' && c != '\r') {
            out += c;
        }
    }
    return out;
}

// ---- IPv4 ----

// One part of an IPv4 address in decimal, octal ("0" prefix) or hexadecimal
// ("0x" prefix); values past 32 bits saturate, which every caller rejects.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    int radix = 10;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        radix = 16;
    } else if (text.size() >= 2 && text[0] == '0') {
        text.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        const bool digit = radix == 16 ? is_ascii_hex(c) : (is_ascii_digit(c) && c - '0' < radix);
        if (!digit) {
            return std::nullopt;
        }
        value = value * static_cast<std::uint64_t>(radix) +
                static_cast<std::uint64_t>(support::text::hex_value(c));
        if (value > 0xFFFFFFFFULL) {
            value = 0x100000000ULL;
        }
    }
    return value;
}

// Whether the last dot-separated part of a domain is a number, which makes
// the whole host an IPv4 address.
bool ends_in_a_number(std::string_view domain) {
    std::vector<std::string_view> parts = support::text::split(domain, '.');
    if (parts.back().empty()) {
        if (parts.size() == 1) {
            return false;
        }
        parts.pop_back();
    }
    const std::string_view last = parts.back();
    bool all_digits = !last.empty();
    for (const char c : last) {
        all_digits = all_digits && is_ascii_digit(c);
    }
    return all_digits || parse_ipv4_number(last).has_value();
}

Result<std::string> parse_ipv4(std::string_view text) {
    std::vector<std::string_view> parts = support::text::split(text, '.');
    if (parts.back().empty() && parts.size() > 1) {
        parts.pop_back();
    }
    if (parts.size() > 4) {
        return std::unexpected(failure(k_invalid_ipv4));
    }
    std::vector<std::uint64_t> numbers;
    for (const std::string_view part : parts) {
        const auto number = parse_ipv4_number(part);
        if (!number) {
            return std::unexpected(failure(k_invalid_ipv4));
        }
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) {
            return std::unexpected(failure(k_invalid_ipv4));
        }
    }
    const std::uint64_t limit = 1ULL << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit) {
        return std::unexpected(failure(k_invalid_ipv4));
    }
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        address += numbers[i] << (8 * (3 - i));
    }
    return fmt::format("{}.{}.{}.{}", (address >> 24) & 0xFF, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                       address & 0xFF);
}

// ---- IPv6 ----

Result<std::array<std::uint16_t, 8>> parse_ipv6_pieces(std::string_view input) {
    std::array<std::uint16_t, 8> address{};
    std::size_t piece = 0;
    std::optional<std::size_t> compress;
    std::size_t pointer = 0;
    const auto at = [&](std::size_t index) -> char { return index < input.size() ? input[index] : '\0'; };
    const auto bad = [] { return std::unexpected(failure(k_invalid_ipv6)); };

    if (at(pointer) == ':') {
        if (at(pointer + 1) != ':') {
            return bad();
        }
        pointer += 2;
        ++piece;
        compress = piece;
    }
    while (pointer < input.size()) {
        if (piece == 8) {
            return bad();
        }
        if (at(pointer) == ':') {
            if (compress) {
                return bad();
            }
            ++pointer;
            ++piece;
            compress = piece;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        while (length < 4 && pointer < input.size() && is_ascii_hex(at(pointer))) {
            value = value * 16 + static_cast<unsigned>(support::text::hex_value(at(pointer)));
            ++pointer;
            ++length;
        }
        if (at(pointer) == '.' && pointer < input.size()) {
            // An embedded IPv4 address fills the last two pieces.
            if (length == 0) {
                return bad();
            }
            pointer -= length;
            if (piece > 6) {
                return bad();
            }
            int numbers_seen = 0;
            while (pointer < input.size()) {
                std::optional<unsigned> ipv4_piece;
                if (numbers_seen > 0) {
                    if (at(pointer) == '.' && numbers_seen < 4) {
                        ++pointer;
                    } else {
                        return bad();
                    }
                }
                if (!is_ascii_digit(at(pointer))) {
                    return bad();
                }
                while (pointer < input.size() && is_ascii_digit(at(pointer))) {
                    const unsigned number = static_cast<unsigned>(at(pointer) - '0');
                    if (!ipv4_piece) {
                        ipv4_piece = number;
                    } else if (*ipv4_piece == 0) {
                        return bad();
                    } else {
                        ipv4_piece = *ipv4_piece * 10 + number;
                    }
                    if (*ipv4_piece > 255) {
                        return bad();
                    }
                    ++pointer;
                }
                address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) {
                    ++piece;
                }
            }
            if (numbers_seen != 4) {
                return bad();
            }
            break;
        }
        if (at(pointer) == ':' && pointer < input.size()) {
            ++pointer;
            if (pointer >= input.size()) {
                return bad();
            }
        } else if (pointer < input.size()) {
            return bad();
        }
        address[piece] = static_cast<std::uint16_t>(value);
        ++piece;
    }
    if (compress) {
        std::size_t swaps = piece - *compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(address[piece], address[*compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return bad();
    }
    return address;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address) {
    // The first longest run of two or more zero pieces becomes "::".
    std::optional<std::size_t> compress;
    std::size_t best = 1;
    for (std::size_t i = 0; i < 8;) {
        std::size_t end = i;
        while (end < 8 && address[end] == 0) {
            ++end;
        }
        if (end - i > best) {
            best = end - i;
            compress = i;
        }
        i = end == i ? i + 1 : end;
    }
    std::string out = "[";
    bool ignore_zero = false;
    for (std::size_t i = 0; i < 8; ++i) {
        if (ignore_zero && address[i] == 0) {
            continue;
        }
        ignore_zero = false;
        if (compress == i) {
            out += i == 0 ? "::" : ":";
            ignore_zero = true;
            continue;
        }
        out += fmt::format("{:x}", address[i]);
        if (i != 7) {
            out += ':';
        }
    }
    out += ']';
    return out;
}

Result<Host> parse_bracketed_ipv6(std::string_view text) {
    if (!text.ends_with(']')) {
        return std::unexpected(failure(k_invalid_ipv6));
    }
    OV_TRY_ASSIGN(const auto pieces, parse_ipv6_pieces(text.substr(1, text.size() - 2)));
    return Host{HostKind::ipv6, serialize_ipv6(pieces)};
}

// ---- domains ----

std::string percent_decode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && is_ascii_hex(text[i + 1]) && is_ascii_hex(text[i + 2])) {
            out += static_cast<char>(support::text::hex_value(text[i + 1]) * 16 +
                                     support::text::hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool is_ascii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

bool is_forbidden_host_code_point(char c) {
    return std::string_view("\0\t\n\r #/:<>?@[\\]^|", 17).find(c) != std::string_view::npos;
}

bool is_forbidden_domain_code_point(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return is_forbidden_host_code_point(c) || byte <= 0x1F || c == '%' || byte == 0x7F;
}

// UTS #46 ToASCII as the URL Standard runs it. A plain ASCII domain only
// needs lower-casing; anything else (and punycode labels, which must be
// valid) goes through libidn2.
Result<std::string> domain_to_ascii(std::string_view domain) {
    const std::string lowered = support::unicode::ascii_lowercase(domain);
    bool has_punycode = false;
    for (const std::string_view label : support::text::split(lowered, '.')) {
        has_punycode = has_punycode || label.starts_with("xn--");
    }
    if (is_ascii(domain) && !has_punycode) {
        return lowered;
    }
    if (!support::unicode::is_valid_utf8(domain) || domain.find('\0') != std::string_view::npos) {
        return std::unexpected(failure(k_invalid_idn));
    }
    const std::string input(domain);
    char* output = nullptr;
    const int rc = idn2_to_ascii_8z(input.c_str(), &output, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
    if (rc != IDN2_OK || output == nullptr) {
        return std::unexpected(failure(k_invalid_idn));
    }
    std::string ascii = support::unicode::ascii_lowercase(output);
    idn2_free(output);
    return ascii;
}

Result<Host> parse_special_host(std::string_view text) {
    if (text.starts_with('[')) {
        return parse_bracketed_ipv6(text);
    }
    OV_TRY_ASSIGN(std::string ascii, domain_to_ascii(percent_decode(text)));
    for (const char c : ascii) {
        if (is_forbidden_domain_code_point(c)) {
            return std::unexpected(failure(k_invalid_domain_character));
        }
    }
    if (ends_in_a_number(ascii)) {
        OV_TRY_ASSIGN(std::string address, parse_ipv4(ascii));
        return Host{HostKind::ipv4, std::move(address)};
    }
    return Host{HostKind::domain, std::move(ascii)};
}

// The host of a URL whose scheme is not special: kept as written, except
// that control characters and non-ASCII bytes are percent-encoded.
Result<Host> parse_opaque_host(std::string_view text) {
    if (text.starts_with('[')) {
        return parse_bracketed_ipv6(text);
    }
    std::string out;
    for (const char c : text) {
        if (is_forbidden_host_code_point(c)) {
            return std::unexpected(failure(k_invalid_domain_character));
        }
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x1F || byte >= 0x7F) {
            out += fmt::format("%{:02X}", byte);
        } else {
            out += c;
        }
    }
    return Host{HostKind::domain, std::move(out)};
}

Result<std::optional<std::uint16_t>> parse_port(std::string_view text, std::string_view scheme) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char c : text) {
        if (!is_ascii_digit(c)) {
            return std::unexpected(failure(k_invalid_port));
        }
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        if (value > 65535) {
            return std::unexpected(failure(k_invalid_port));
        }
    }
    const auto port = static_cast<std::uint16_t>(value);
    if (default_port(scheme) == port) {
        return std::nullopt;
    }
    return port;
}

// userinfo@host:port
Status parse_authority(std::string_view authority, bool special, Url& url) {
    const std::size_t at = authority.rfind('@');
    const std::string_view host_and_port =
        at == std::string_view::npos ? authority : authority.substr(at + 1);
    if (at != std::string_view::npos && host_and_port.empty()) {
        return std::unexpected(failure(k_empty_host));
    }
    std::size_t colon = std::string_view::npos;
    bool in_brackets = false;
    for (std::size_t i = 0; i < host_and_port.size() && colon == std::string_view::npos; ++i) {
        if (host_and_port[i] == '[') {
            in_brackets = true;
        } else if (host_and_port[i] == ']') {
            in_brackets = false;
        } else if (host_and_port[i] == ':' && !in_brackets) {
            colon = i;
        }
    }
    const std::string_view host = host_and_port.substr(0, colon);
    if (host.empty() && (special || colon != std::string_view::npos)) {
        return std::unexpected(failure(k_empty_host));
    }
    if (colon != std::string_view::npos) {
        OV_TRY_ASSIGN(url.port, parse_port(host_and_port.substr(colon + 1), url.scheme));
    }
    if (host.empty()) {
        return {};
    }
    if (special) {
        OV_TRY_ASSIGN(url.host, parse_special_host(host));
    } else {
        OV_TRY_ASSIGN(url.host, parse_opaque_host(host));
    }
    return {};
}

bool is_slash(char c) { return c == '/' || c == '\\'; }

// file://host/path; the host is absent for file:///path, for a drive letter
// and for localhost.
Status parse_file_authority(std::string_view rest, Url& url) {
    if (rest.size() < 2 || !is_slash(rest[0]) || !is_slash(rest[1])) {
        return {};
    }
    rest.remove_prefix(2);
    const std::string_view host = rest.substr(0, rest.find_first_of("/\\?#"));
    const bool drive_letter =
        host.size() == 2 && is_ascii_alpha(host[0]) && (host[1] == ':' || host[1] == '|');
    if (host.empty() || drive_letter) {
        return {};
    }
    OV_TRY_ASSIGN(auto parsed, parse_special_host(host));
    if (!(parsed.kind == HostKind::domain && parsed.text == "localhost")) {
        url.host = std::move(parsed);
    }
    return {};
}

}  // namespace

Result<Url> parse(std::string_view input) {
    const std::string text = preprocess(input);
    if (text.empty() || !is_ascii_alpha(text[0])) {
        return std::unexpected(failure(k_relative));
    }
    std::size_t end = 1;
    while (end < text.size() && (is_ascii_alpha(text[end]) || is_ascii_digit(text[end]) || text[end] == '+' ||
                                 text[end] == '-' || text[end] == '.')) {
        ++end;
    }
    if (end == text.size() || text[end] != ':') {
        return std::unexpected(failure(k_relative));
    }
    Url url{support::unicode::ascii_lowercase(std::string_view(text).substr(0, end)), std::nullopt,
            std::nullopt};
    std::string_view rest = std::string_view(text).substr(end + 1);

    if (url.scheme == "file") {
        OV_TRY(parse_file_authority(rest, url));
    } else if (is_special(url.scheme)) {
        // Special schemes take any number of slashes (or backslashes) here.
        while (!rest.empty() && is_slash(rest.front())) {
            rest.remove_prefix(1);
        }
        OV_TRY(parse_authority(rest.substr(0, rest.find_first_of("/\\?#")), true, url));
    } else if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        OV_TRY(parse_authority(rest.substr(0, rest.find_first_of("/?#")), false, url));
    }
    return url;
}

Result<std::string> ascii_host(std::string_view host) {
    if (is_ascii(host)) {
        return std::string(host);
    }
    return domain_to_ascii(host);
}

std::string encode_unsafe_bytes(std::string_view url) {
    std::string out;
    out.reserve(url.size());
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) {
            out += fmt::format("%{:02X}", byte);
        } else {
            out += c;
        }
    }
    return out;
}

std::string_view without_trailing_slashes(std::string_view text) {
    const std::size_t end = text.find_last_not_of('/');
    return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

std::string without_password(std::string_view url) {
    const std::size_t scheme_end = url.find("://");
    const std::size_t start = scheme_end == std::string_view::npos ? 0 : scheme_end + 3;
    const std::size_t end = std::min(url.find_first_of("/?#", start), url.size());
    const std::string_view authority = url.substr(start, end - start);
    const std::size_t at = authority.rfind('@');
    if (at == std::string_view::npos) {
        return std::string(url);
    }
    const std::size_t colon = authority.substr(0, at).find(':');
    if (colon == std::string_view::npos || colon + 1 == at) {
        return std::string(url);
    }
    std::string out(url.substr(0, start + colon + 1));
    out += "***";
    out += url.substr(start + at);
    return out;
}

}  // namespace support::url
