#include <support/platform/files.hpp>

namespace support::platform {

bool is_permission_denied(const std::error_code& error) {
#if defined(_WIN32)
    constexpr int k_access_denied = 5;
    constexpr int k_socket_access_denied = 10013;
    if (error.category() == std::system_category() &&
        (error.value() == k_access_denied || error.value() == k_socket_access_denied)) {
        return true;
    }
#endif
    return error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
}

std::filesystem::path moved_aside_path(const std::filesystem::path& exe) {
    std::filesystem::path aside = exe;
    aside += ".old";
    return aside;
}

}  // namespace support::platform
