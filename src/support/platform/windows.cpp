#if defined(_WIN32)

// The Windows forms of the platform facilities are not written yet; until
// they are, each says so instead of doing something half right. What each
// must do is stated with its declaration.

#include <support/platform/child.hpp>
#include <support/platform/files.hpp>
#include <support/platform/self.hpp>

namespace support::platform {

namespace {

Error not_yet(const char* what) { return make_error(std::string(what) + " is not available on Windows yet"); }

}  // namespace

Result<std::filesystem::path> current_executable() {
    return std::unexpected(not_yet("locating the executable"));
}

std::uint64_t process_id() { return 0; }

std::error_code create_new_file(const std::filesystem::path&) {
    return std::make_error_code(std::errc::function_not_supported);
}

Status write_executable(const std::filesystem::path&, std::string_view, const std::filesystem::path&) {
    return std::unexpected(not_yet("writing an executable"));
}

Status replace_executable(const std::filesystem::path&, const std::filesystem::path&) {
    return std::unexpected(not_yet("replacing the running executable"));
}

Result<Captured> run_captured(const std::filesystem::path&, const std::vector<std::string>&) {
    return std::unexpected(not_yet("running a program"));
}

}  // namespace support::platform

#endif
