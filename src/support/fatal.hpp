#pragma once

#include <string>

namespace support {

// End the process at once after an internal failure: write `report` (and a
// line break when it has none) to standard error and exit with status 101,
// without running destructors or flushing standard output.
[[noreturn]] void fatal(std::string report);

// End the process at once, silently, by SIGPIPE with its default action, as a
// filter ends whose reader has gone away (a shell shows status 141).
[[noreturn]] void end_by_sigpipe();

}  // namespace support
