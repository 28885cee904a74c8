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

// Return `minutes` (a work item's count) as seconds: none below one minute,
// and at most the largest whole number of minutes that Seconds can hold, so
// a huge count from the tracker is clamped rather than wrapped around.
Seconds from_minutes(std::int64_t minutes);

// Return `duration` as "{days}d {hours}h {minutes}m" with six-hour days,
// leaving out zero parts ("0m" when nothing is left; seconds are dropped).
std::string humanize_duration(Seconds duration);

}  // namespace ov::duration
