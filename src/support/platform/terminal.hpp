#pragma once

#include <cstddef>
#include <optional>

namespace support::platform {

// Whether standard output (standard error) is a terminal: on Windows, a console.
bool stdout_is_terminal();
bool stderr_is_terminal();

// The width in columns of the terminal on standard output; absent when
// standard output is not a terminal or its size cannot be read (or is 0).
std::optional<std::size_t> stdout_width();

}  // namespace support::platform
