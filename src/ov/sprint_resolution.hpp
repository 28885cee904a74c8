#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string_view>

#include <ov/models.hpp>

namespace ov::sprint_resolution {

// Return the number formed by the ASCII digits that end `name`, or -1 when it
// ends in anything else or the number does not fit a signed 64-bit integer.
std::int64_t trailing_number(std::string_view name);

// Return `now` as milliseconds since the Unix epoch, truncated; a clock set
// before the epoch gives 0.
std::int64_t millis_since_epoch(std::chrono::system_clock::time_point now);

// Return the current sprint of `sprints` at `now_millis`: the first marked
// current, else the first whose dates hold now, else the one with the highest
// trailing number and then the latest finish (earliest in the list on ties).
// Null only for an empty list; otherwise it points into `sprints`.
const ov::models::Sprint* determine_current_sprint(std::span<const ov::models::Sprint> sprints,
                                                   std::int64_t now_millis);

// `determine_current_sprint` at the system clock's time, read once.
const ov::models::Sprint* determine_current_sprint_now(std::span<const ov::models::Sprint> sprints);

}  // namespace ov::sprint_resolution
