#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <support/error.hpp>

// The part of WHATWG URL parsing that finds an absolute URL's scheme and host.
namespace support::url {

enum class HostKind { domain, ipv4, ipv6 };

struct Host {
    HostKind kind;
    // The host as the URL serialises it: a domain lower-cased and in its ASCII
    // (punycode) form for the special schemes, IPv4 in dotted decimal, IPv6
    // compressed and inside square brackets.
    std::string text;
};

struct Url {
    std::string scheme;  // lower-cased
    std::optional<Host> host;
    std::optional<std::uint16_t> port;
};

// Parse `input` as an absolute URL. Errors: "relative URL without a base",
// "empty host", "invalid port number", "invalid IPv4 address",
// "invalid IPv6 address", "invalid domain character",
// "invalid international domain name".
Result<Url> parse(std::string_view input);

// `host` as a request names it on the wire: a domain holding non-ASCII
// characters in its ASCII (punycode) form, mapped as `parse` maps it; a host
// that is ASCII already is returned unchanged. Error: "invalid international
// domain name".
Result<std::string> ascii_host(std::string_view host);

// `url` with every byte that cannot travel in a request line as it is (a
// space, a control character, a byte outside ASCII) percent-encoded as '%'
// and two upper-case hexadecimal digits, as a browser sends a link; every
// other byte, '%' included, is kept.
std::string encode_unsafe_bytes(std::string_view url);

// `text` without every '/' at its end: the base URL that paths are appended to.
std::string_view without_trailing_slashes(std::string_view text);

// `url` as it may be shown in a message: a password in its user information
// replaced by "***" ("http://alice:***@host/x"), everything else unchanged.
// Text without a scheme is read as starting with its authority.
std::string without_password(std::string_view url);

}  // namespace support::url
