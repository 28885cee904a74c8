#pragma once

#include <string>

namespace support {

// End the process at once after an internal failure: write `report` (and a
// line break when it has none) to standard error and exit with status 101,
// without running destructors or flushing standard output.
[[noreturn]] void fatal(std::string report);

}  // namespace support
