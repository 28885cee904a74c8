#include <support/env.hpp>

#include <cstdlib>

namespace support {

std::optional<std::string> process_env(std::string_view name) {
    const std::string terminated(name);
    const char* value = std::getenv(terminated.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

}  // namespace support
