#include <support/platform/self_replace.hpp>

#include <system_error>
#include <utility>

namespace support::platform {

NewExecutable::NewExecutable(NewExecutable&& other) noexcept
    : file_(std::move(other.file_)), path_(std::move(other.path_)), mode_(other.mode_) {}

NewExecutable::~NewExecutable() {
    if (file_.is_open()) {
        (void)file_.close();
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
}

}  // namespace support::platform
