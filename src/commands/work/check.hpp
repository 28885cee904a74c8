#pragma once

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <support/error.hpp>

// `ov work check`: issues assigned to me without work logged on a day.
namespace commands::work::check {

// One day as milliseconds since the Unix epoch, `end` exclusive.
struct DayWindow {
    std::int64_t start = 0;
    std::int64_t end = 0;
    // Names the day in "All issues have work logged for {label}.".
    std::string label;

    bool operator==(const DayWindow&) const = default;
};

inline constexpr std::int64_t k_day_ms = 86'400'000;

// The UTC day of `date` ("YYYY-MM-DD", zero-padded, nothing around it),
// labelled with the text as typed; without a date, `today_window` for the
// current instant and the local UTC offset (UTC when the offset cannot be
// determined). A malformed date fails with "--date `{date}` not YYYY-MM-DD:
// {reason}".
support::Result<DayWindow> window_for_date_ms(const std::optional<std::string>& date);

// The local day that contains `now_seconds` at `offset_seconds` east of UTC,
// labelled "today".
DayWindow today_window(std::int64_t now_seconds, std::int64_t offset_seconds);

// Print the assigned issues without work on the day. When the work items of
// some issues cannot be read, those are not counted as logged: the missing
// ones known are printed (not with `--json`) and the command fails with
// "could not check work items of {n} issue(s) for {label}: {ids}".
support::Status run(const cli::WorkCheckArgs& args, const ::config::Config& config);

}  // namespace commands::work::check
