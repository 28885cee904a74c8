#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <support/datetime.hpp>

using support::datetime::Instant;

namespace {

// 2026-12-15T19:13:58Z
constexpr std::int64_t k_moment = 1'797'362'038;

}  // namespace

TEST(Rfc3339, ReadsTimestampsToTheNanosecond) {
    struct Case {
        const char* text;
        std::optional<Instant> expected;
    };
    const Case cases[] = {
        {"2026-12-15T19:13:58Z", Instant{k_moment, 0}},
        {"2026-12-15t19:13:58z", Instant{k_moment, 0}},
        {"2026-12-15 19:13:58Z", Instant{k_moment, 0}},
        {"2026-12-15T19:13:58.5Z", Instant{k_moment, 500'000'000}},
        {"2026-12-15T19:13:58.123456789123Z", Instant{k_moment, 123'456'789}},
        {"2026-12-15T20:13:58+01:00", Instant{k_moment, 0}},
        {"2026-12-15T18:43:58-00:30", Instant{k_moment, 0}},
        {"2016-12-31T23:59:60Z", Instant{1'483'228'799, 1'000'000'000}},
        {"1970-01-01T00:00:00Z", Instant{0, 0}},
        {"1969-12-31T23:59:59Z", Instant{-1, 0}},
        {"2000-02-29T00:00:00Z", Instant{951'782'400, 0}},
        {"1900-02-29T00:00:00Z", std::nullopt},
        {"2026-12-15T19:13:58", std::nullopt},
        {"2026-12-15T19:13Z", std::nullopt},
        {"2026-02-29T00:00:00Z", std::nullopt},
        {"2026-12-15T24:00:00Z", std::nullopt},
        {"2026-12-15T19:13:58.Z", std::nullopt},
        {"2026-12-15T19:13:58Z ", std::nullopt},
        {"26-12-15T19:13:58Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(support::datetime::parse_rfc3339(c.text), c.expected);
    }
}

TEST(Rfc2822, ReadsHttpAndMailDates) {
    struct Case {
        const char* text;
        std::optional<Instant> expected;
    };
    const Case cases[] = {
        {"Tue, 15 Dec 2026 19:13:58 GMT", Instant{k_moment, 0}},
        {"tue, 15 dec 2026 19:13:58 gmt", Instant{k_moment, 0}},
        {"15 Dec 2026 19:13:58 +0000", Instant{k_moment, 0}},
        {"Tue, 15 Dec 2026 20:13:58 +0100", Instant{k_moment, 0}},
        {"Tue, 15 Dec 2026 14:13:58 EST", Instant{k_moment, 0}},
        {"Tue, 15 Dec 2026 11:13:58 PST", Instant{k_moment, 0}},
        {"Tue, 15 Dec 2026 19:13:58 Z", Instant{k_moment, 0}},
        {"  Tue,15 Dec 2026 19:13:58 UT (Coordinated Universal Time)  ", Instant{k_moment, 0}},
        {"Tue, 15 Dec 2026 19:13 GMT", Instant{k_moment - 58, 0}},
        {"Tue, 15 Dec 26 19:13:58 GMT", Instant{k_moment, 0}},
        {"Wed, 15 Dec 2026 19:13:58 GMT", std::nullopt},
        {"Tue, 32 Dec 2026 19:13:58 GMT", std::nullopt},
        {"Tue, 15 Dez 2026 19:13:58 GMT", std::nullopt},
        {"Tue, 15 Dec 2026 19:13:58", std::nullopt},
        {"Tue, 15 Dec 2026 19:13:58 +01", std::nullopt},
        {"Tue, 15 Dec 2026 19:13:58 CET", std::nullopt},
        {"2026-12-15T19:13:58Z", std::nullopt},
        {"Tue, 15 Dec 2026 19:13:58 GMT trailing", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(support::datetime::parse_rfc2822(c.text), c.expected);
    }
}
