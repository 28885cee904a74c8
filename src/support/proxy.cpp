#include <support/platform/env.hpp>
#include <support/platform/inet.hpp>
#include <support/proxy.hpp>
#include <support/text.hpp>
#include <support/unicode.hpp>

#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace support::proxy {

namespace {

// Lower case, without IPv6 brackets and without the root label's dot.
std::string normalise_host(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    if (!host.empty() && host.back() == '.') {
        host.remove_suffix(1);
    }
    return unicode::ascii_lowercase(host);
}

using Address = platform::IpAddress;

std::optional<Address> parse_address(std::string_view text) {
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
        text = text.substr(1, text.size() - 2);
    }
    if (text.empty() || text.size() > 64) {
        return std::nullopt;
    }
    return platform::parse_ip_address(std::string(text));
}

std::optional<unsigned> parse_number(std::string_view digits, unsigned max) {
    unsigned value = 0;
    const auto* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
    if (digits.empty() || ec != std::errc{} || ptr != end || value > max) {
        return std::nullopt;
    }
    return value;
}

bool in_network(const Address& host, const Address& network, unsigned prefix) {
    if (host.family != network.family) {
        return false;
    }
    for (std::size_t i = 0; i < host.size() && prefix > 0; ++i) {
        const unsigned bits = prefix >= 8 ? 8 : prefix;
        const auto mask = static_cast<unsigned char>(0xFF << (8 - bits));
        if ((host.bytes[i] & mask) != (network.bytes[i] & mask)) {
            return false;
        }
        prefix -= bits;
    }
    return true;
}

// Split a trailing ":port" off an entry; an entry whose port does not parse
// names nothing.
struct HostPort {
    std::string_view host;
    std::optional<std::uint16_t> port;
    bool valid = true;
};

HostPort split_port(std::string_view entry) {
    std::string_view host = entry;
    std::string_view port_text;
    if (entry.front() == '[') {
        const auto close = entry.find(']');
        if (close == std::string_view::npos) {
            return {entry, std::nullopt, false};
        }
        host = entry.substr(0, close + 1);
        const auto rest = entry.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') {
                return {entry, std::nullopt, false};
            }
            port_text = rest.substr(1);
        } else {
            return {host, std::nullopt, true};
        }
    } else {
        const auto colon = entry.rfind(':');
        if (colon == std::string_view::npos) {
            return {entry, std::nullopt, true};
        }
        host = entry.substr(0, colon);
        port_text = entry.substr(colon + 1);
    }
    const auto port = parse_number(port_text, 65535);
    if (!port) {
        return {entry, std::nullopt, false};
    }
    return {host, static_cast<std::uint16_t>(*port), true};
}

bool entry_matches(std::string_view entry, const std::string& host,
                   const std::optional<Address>& host_address, std::uint16_t port) {
    if (entry == "*") {
        return true;
    }
    if (const auto slash = entry.find('/'); slash != std::string_view::npos) {
        const auto network = parse_address(entry.substr(0, slash));
        const auto prefix = parse_number(entry.substr(slash + 1), 128);
        if (!network || !prefix || !host_address || *prefix > network->size() * 8) {
            return false;
        }
        return in_network(*host_address, *network, *prefix);
    }
    // A bare IPv6 address is full of colons that are no port separator.
    if (const auto address = parse_address(entry)) {
        return host_address && *host_address == *address;
    }
    const auto split = split_port(entry);
    if (!split.valid || (split.port && *split.port != port)) {
        return false;
    }
    if (const auto address = parse_address(split.host)) {
        return host_address && *host_address == *address;
    }
    std::string_view domain = split.host;
    if (domain.starts_with("*.")) {
        domain.remove_prefix(2);
    } else if (domain.starts_with('.')) {
        domain.remove_prefix(1);
    }
    const std::string name = normalise_host(domain);
    if (name.empty()) {
        return false;
    }
    if (host == name) {
        return true;
    }
    // Names below the domain; an address never lies below a domain name.
    return !host_address && host.size() > name.size() && host.ends_with(name) &&
           host[host.size() - name.size() - 1] == '.';
}

// The first of the upper- and lower-case spellings with a non-blank value.
std::optional<std::string> read_variable(const EnvLookup& env, std::string_view upper) {
    const std::string lower = unicode::ascii_lowercase(upper);
    for (const std::string_view name : {upper, std::string_view(lower)}) {
        if (const auto value = env(name)) {
            const auto trimmed = support::text::trim_ascii_blanks(*value);
            if (!trimmed.empty()) {
                return std::string(trimmed);
            }
        }
    }
    return std::nullopt;
}

}  // namespace

bool no_proxy_matches(std::string_view no_proxy, const Destination& destination) {
    const std::string host = normalise_host(destination.host);
    const auto host_address = parse_address(host);
    while (!no_proxy.empty()) {
        const auto comma = no_proxy.find(',');
        const auto entry = support::text::trim_ascii_blanks(no_proxy.substr(0, comma));
        no_proxy = comma == std::string_view::npos ? std::string_view{} : no_proxy.substr(comma + 1);
        if (!entry.empty() && entry_matches(entry, host, host_address, destination.port)) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> proxy_for(const Destination& destination, const EnvLookup& env) {
    const std::string scheme = unicode::ascii_lowercase(destination.scheme);
    std::optional<std::string> proxy;
    if (scheme == "https") {
        proxy = read_variable(env, "HTTPS_PROXY");
    } else if (scheme == "http" && !env("REQUEST_METHOD")) {
        proxy = read_variable(env, "HTTP_PROXY");
    }
    if (!proxy && (scheme == "http" || scheme == "https")) {
        proxy = read_variable(env, "ALL_PROXY");
    }
    if (!proxy) {
        return std::nullopt;
    }
    if (const auto no_proxy = read_variable(env, "NO_PROXY");
        no_proxy && no_proxy_matches(*no_proxy, destination)) {
        return std::nullopt;
    }
    return proxy;
}

}  // namespace support::proxy
