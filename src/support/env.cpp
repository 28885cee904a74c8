#include <support/env.hpp>
#include <support/platform/env.hpp>

namespace support {

std::optional<std::string> process_env(std::string_view name) { return platform::env_var(name); }

}  // namespace support
