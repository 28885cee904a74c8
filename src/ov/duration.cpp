#include <ov/duration.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace ov::duration {

Seconds from_minutes(std::int64_t minutes) {
    constexpr std::uint64_t k_max_minutes = std::numeric_limits<std::uint64_t>::max() / 60;
    if (minutes < 1) {
        return Seconds{0};
    }
    return Seconds{std::min(static_cast<std::uint64_t>(minutes), k_max_minutes) * 60};
}

std::string humanize_duration(Seconds duration) {
    const std::uint64_t seconds = duration.count();
    const std::uint64_t days = seconds / k_seconds_per_day;
    const std::uint64_t hours = (seconds / 3600) % 6;
    const std::uint64_t minutes = (seconds / 60) % 60;

    std::string text;
    const auto append = [&text](std::uint64_t value, char unit) {
        if (!text.empty()) {
            text += ' ';
        }
        text += fmt::format("{}{}", value, unit);
    };
    if (days > 0) {
        append(days, 'd');
    }
    if (hours != 0) {
        append(hours, 'h');
    }
    if (minutes != 0 || text.empty()) {
        append(minutes, 'm');
    }
    return text;
}

}  // namespace ov::duration
