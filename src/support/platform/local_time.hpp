#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

namespace support::platform {

// Seconds east of UTC that the operating system's time-zone service gives
// for the instant `seconds`; absent when it gives none.
std::optional<std::int64_t> local_utc_offset(std::time_t seconds);

}  // namespace support::platform
