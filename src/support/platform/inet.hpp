#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

// Internet addresses written as text, read by the system's own parser.
namespace support::platform {

struct IpAddress {
    enum class Family { v4, v6 };
    Family family = Family::v4;
    // The address in network order; an IPv4 address fills the first four.
    std::array<unsigned char, 16> bytes{};

    std::size_t size() const { return family == Family::v4 ? 4 : 16; }
    bool operator==(const IpAddress&) const = default;
};

// The address written in `text`, dotted IPv4 or IPv6 text as inet_pton
// reads it; absent when it is neither.
std::optional<IpAddress> parse_ip_address(const std::string& text);

// Whether `text` is an address of `family`, then written to `bytes` (4 or
// 16 of them): the system's inet_pton.
bool read_ip_address(IpAddress::Family family, const std::string& text, unsigned char* bytes);

}  // namespace support::platform
