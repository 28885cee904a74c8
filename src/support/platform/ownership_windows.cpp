#include <support/platform/ownership.hpp>

#include <system_error>

#include <support/fs.hpp>

namespace support::platform {

// A file's access list, not its owner, says who may use it here.
Status create_directories(const std::filesystem::path& path, Ownership) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) {
        return std::unexpected(fs::error_from(ec));
    }
    return {};
}

}  // namespace support::platform
