#include <gtest/gtest.h>

#include <commands/work/check.hpp>
#include <string>
#include <vector>

namespace {

using commands::work::check::DayWindow;
using commands::work::check::k_day_ms;
using commands::work::check::today_window;
using commands::work::check::window_for_date_ms;

TEST(TodayWindow, LocalDayAtTheOffset) {
    struct Case {
        std::string name;
        std::int64_t now;
        std::int64_t offset;
        std::int64_t start;
    };
    const std::vector<Case> cases = {
        {"epoch in UTC", 0, 0, 0},
        {"last second of a UTC day", 86'399, 0, 0},
        {"east: already the next local day", 86'399, 3600, 86'400'000 - 3'600'000},
        {"east: local midnight itself", 86'400 - 3600, 3600, 86'400'000 - 3'600'000},
        {"west: still the previous local day", 3599, -3600, 3'600'000 - 86'400'000},
        {"west: local midnight itself", 3600, -3600, 3'600'000},
        {"before the epoch", -1, 0, -86'400'000},
        {"before the epoch, east", -86'400, 1800, -86'400'000 - 1'800'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(today_window(c.now, c.offset), (DayWindow{c.start, c.start + k_day_ms, "today"}));
    }
}

TEST(WindowForDate, UtcDayLabelledAsTyped) {
    struct Case {
        std::string date;
        std::int64_t start;
    };
    const std::vector<Case> cases = {
        {"1970-01-01", 0},
        {"1969-12-31", -86'400'000},
        {"2024-02-29", 1'709'164'800'000},
        {"2024-05-01", 1'714'521'600'000},
        {"0000-01-01", -62'167'219'200'000},
        {"9999-12-31", 253'402'214'400'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        const auto window = window_for_date_ms(c.date);
        ASSERT_TRUE(window.has_value()) << window.error().message();
        EXPECT_EQ(*window, (DayWindow{c.start, c.start + k_day_ms, c.date}));
    }
}

TEST(WindowForDate, WithoutDateIsToday) {
    const auto window = window_for_date_ms(std::nullopt);
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(window->label, "today");
    EXPECT_EQ(window->end - window->start, k_day_ms);
}

}  // namespace
