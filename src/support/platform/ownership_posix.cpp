#include <support/platform/ownership.hpp>

#include <system_error>

#include <support/fs.hpp>
#include <support/platform/root_walk_posix.hpp>

namespace support::platform {

Status create_directories(const std::filesystem::path& path, Ownership ownership) {
    if (ownership == Ownership::kept && running_as_root()) {
        return create_directories_as_root(path);
    }
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) {
        return std::unexpected(fs::error_from(ec));
    }
    return {};
}

}  // namespace support::platform
