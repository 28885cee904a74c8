#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace ov::duration {

// Whole seconds; finer durations convert with an explicit duration_cast,
// which drops the sub-second part.
using Seconds = std::chrono::duration<std::uint64_t>;

// Seconds in a working day of duration texts (six hours).
inline constexpr std::uint64_t k_seconds_per_day = 6 * 3600;

// Return `duration` as "{days}d {hours}h {minutes}m" with six-hour days,
// leaving out zero parts ("0m" when nothing is left; seconds are dropped).
std::string humanize_duration(Seconds duration);

}  // namespace ov::duration
