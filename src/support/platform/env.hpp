#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <support/platform/system.hpp>

// The process's environment, as UTF-8 text on every platform.
namespace support::platform {

// The value of the environment variable `name`; absent when it is not set.
std::optional<std::string> env_var(std::string_view name);

}  // namespace support::platform
