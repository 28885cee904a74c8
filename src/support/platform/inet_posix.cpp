#include <support/platform/inet.hpp>

#include <arpa/inet.h>

namespace support::platform {

bool read_ip_address(IpAddress::Family family, const std::string& text, unsigned char* bytes) {
    return ::inet_pton(family == IpAddress::Family::v4 ? AF_INET : AF_INET6, text.c_str(), bytes) == 1;
}

}  // namespace support::platform
