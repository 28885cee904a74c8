#include <support/platform/self.hpp>

#include <support/fs.hpp>

#include <unistd.h>

#include <system_error>

namespace support::platform {

Result<std::filesystem::path> current_executable() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::unexpected(support::fs::error_from(error));
    }
    return path;
}

std::uint64_t process_id() { return static_cast<std::uint64_t>(::getpid()); }

std::string_view operating_system() {
#if defined(__linux__)
    return "linux";
#else
    return "other";
#endif
}

}  // namespace support::platform
