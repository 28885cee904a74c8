#include <windows.h>

#include <support/platform/local_time.hpp>

namespace support::platform {
namespace {

// FILETIME counts 100-nanosecond ticks from 1601-01-01.
constexpr std::int64_t k_ticks_per_second = 10'000'000;
constexpr std::int64_t k_epoch_ticks = 116'444'736'000'000'000;

FILETIME to_filetime(std::int64_t seconds) {
    const auto ticks = static_cast<std::uint64_t>(seconds * k_ticks_per_second + k_epoch_ticks);
    FILETIME time{};
    time.dwLowDateTime = static_cast<DWORD>(ticks & 0xffffffffu);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

std::int64_t to_seconds(const FILETIME& time) {
    const std::uint64_t ticks = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return (static_cast<std::int64_t>(ticks) - k_epoch_ticks) / k_ticks_per_second;
}

}  // namespace

std::optional<std::int64_t> local_utc_offset(std::time_t seconds) {
    if (seconds < 0) {
        return std::nullopt;
    }
    const FILETIME utc = to_filetime(seconds);
    SYSTEMTIME utc_fields{};
    SYSTEMTIME local_fields{};
    FILETIME local{};
    // The current time zone's rules for that instant, daylight saving included.
    if (!FileTimeToSystemTime(&utc, &utc_fields) ||
        !SystemTimeToTzSpecificLocalTime(nullptr, &utc_fields, &local_fields) ||
        !SystemTimeToFileTime(&local_fields, &local)) {
        return std::nullopt;
    }
    return to_seconds(local) - seconds;
}

}  // namespace support::platform
