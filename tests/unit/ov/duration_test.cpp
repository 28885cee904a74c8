/*
 * Checks that humanize_duration writes a span as days of six hours, then hours and minutes,
 * dropping leftover seconds and any zero part, and that from_minutes turns a signed minute count
 * into unsigned seconds by clamping instead of wrapping. Each test walks a named case table, and
 * SCOPED_TRACE tags any failure with the case name.
 */
#include <chrono>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include <ov/duration.hpp>

namespace {

using namespace std::chrono_literals;
using ov::duration::humanize_duration;
using ov::duration::Seconds;

// A day here is 21600 seconds, so 24h gives exactly 4d and 8h gives 1d with 2h left over. Parts
// that come out zero are left out, as in "1d 1m". Days are the largest unit, so 35 days stay
// "35d". The largest case shows that the full uint64 range is split without overflow.
TEST(HumanizeDuration, UsesSixHourDays) {
    const struct {
        std::string_view name;
        Seconds duration;
        std::string_view expected;
    } cases[] = {
        {"zero", Seconds{0}, "0m"},
        {"under a minute", Seconds{30}, "0m"},
        {"one minute", 1min, "1m"},
        {"seconds dropped", Seconds{119}, "1m"},
        {"one hour", 1h, "1h"},
        {"ninety minutes", 90min, "1h 30m"},
        {"six hours is a day", 6h, "1d"},
        {"eight hours", 8h, "1d 2h"},
        {"twenty-four hours", 24h, "4d"},
        {"day and a minute", 6h + 1min, "1d 1m"},
        {"every part", 6h * 3 + 5h + 59min + 59s, "3d 5h 59m"},
        {"just under a day", 6h - 1s, "5h 59m"},
        {"no week unit", 6h * 7 * 5, "35d"},
        {"largest", Seconds{std::numeric_limits<std::uint64_t>::max()}, "854015929338405d 1h"},
    };
    // Each case runs in the same loop so that all mismatches are reported, not just the first one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(humanize_duration(c.duration), c.expected);
    }
}

// Any negative count, down to the int64 minimum, gives zero seconds. A count above k_most_minutes
// gives k_most_minutes * 60 rather than a wrapped product.
TEST(FromMinutes, ClampsInsteadOfWrappingAround) {
    constexpr std::int64_t k_int_max = std::numeric_limits<std::int64_t>::max();
    // This is the largest minute count whose product with 60 still fits in uint64, so multiplying
    // it by 60 here cannot overflow.
    constexpr std::uint64_t k_most_minutes = std::numeric_limits<std::uint64_t>::max() / 60;
    const struct {
        std::string_view name;
        std::int64_t minutes;
        std::uint64_t seconds;
    } cases[] = {
        {"none", 0, 0},
        {"negative", -5, 0},
        {"lowest", std::numeric_limits<std::int64_t>::min(), 0},
        {"one", 1, 60},
        {"ninety", 90, 5400},
        {"the most that fit", static_cast<std::int64_t>(k_most_minutes), k_most_minutes * 60},
        {"one more is clamped", static_cast<std::int64_t>(k_most_minutes) + 1, k_most_minutes * 60},
        {"largest is clamped", k_int_max, k_most_minutes * 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ov::duration::from_minutes(c.minutes).count(), c.seconds);
    }
}

// 5400 / 60 is 90 minutes. std::chrono::minutes converts to the seconds type without loss, which
// gives "1h 30m".
TEST(HumanizeDuration, TakesWorkItemMinutes) {
    const std::int64_t minutes = 5400 / 60;
    EXPECT_EQ(humanize_duration(std::chrono::minutes{minutes}), "1h 30m");
}

}  // namespace
