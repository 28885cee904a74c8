#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <support/env.hpp>

// Which proxy, if any, a request should go through, decided from the
// environment the way command-line HTTP tools usually do.
namespace support::proxy {

using support::EnvLookup;

// Where a request goes.
struct Destination {
    std::string scheme;      // "http" or "https" (any case)
    std::string host;        // a name or an IP address; IPv6 with or without brackets
    std::uint16_t port = 0;  // the port actually used (the scheme's default when none is given)
};

// The proxy URL for a request to `destination`, or nullopt for a direct
// connection. HTTPS_PROXY (http: HTTP_PROXY, not consulted at all when
// REQUEST_METHOD is set, since a CGI client can set "Proxy:" and thereby
// HTTP_PROXY) comes first, ALL_PROXY second; NO_PROXY exempts hosts. Every
// variable is read in upper case first, then in lower case; a blank value
// counts as unset.
std::optional<std::string> proxy_for(const Destination& destination, const EnvLookup& env);

// Whether the NO_PROXY list `no_proxy` exempts `destination`. Entries are
// separated by commas and trimmed: "*" exempts every host; an IP address or
// CIDR network ("10.0.0.0/8", "fe80::/10") exempts hosts given as addresses
// in it; a domain ("example.com", ".example.com" or "*.example.com") exempts
// itself and every name below it. An entry may end in ":port" (IPv6 in
// brackets), and then exempts only that port.
bool no_proxy_matches(std::string_view no_proxy, const Destination& destination);

using support::process_env;

}  // namespace support::proxy
