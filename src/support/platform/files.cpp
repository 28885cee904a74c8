#include <support/platform/files.hpp>

namespace support::platform {

std::filesystem::path moved_aside_path(const std::filesystem::path& exe) {
    std::filesystem::path aside = exe;
    aside += ".old";
    return aside;
}

}  // namespace support::platform
