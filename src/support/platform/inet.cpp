#include <support/platform/inet.hpp>

namespace support::platform {

std::optional<IpAddress> parse_ip_address(const std::string& text) {
    for (const IpAddress::Family family : {IpAddress::Family::v4, IpAddress::Family::v6}) {
        IpAddress address{family, {}};
        if (read_ip_address(family, text, address.bytes.data())) {
            return address;
        }
    }
    return std::nullopt;
}

}  // namespace support::platform
