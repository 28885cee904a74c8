#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace support {

// Reads an environment variable: the process environment in the program, a
// table in tests.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The variable `name` of the process environment; nullopt when it is unset.
std::optional<std::string> process_env(std::string_view name);

}  // namespace support
