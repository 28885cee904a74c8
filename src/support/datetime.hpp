#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

// Reading the two date-time forms of the network: RFC 3339 ("2026-12-15T19:13:58Z")
// and the RFC 2822 form of mail and HTTP headers ("Tue, 15 Dec 2026 19:13:58 GMT").
namespace support::datetime {

// A moment as whole seconds since the Unix epoch (UTC) and the nanoseconds
// after that second; a leap second (":60") is the previous second with
// `nanos` of a billion and more.
struct Instant {
    std::int64_t seconds = 0;
    std::uint32_t nanos = 0;

    friend auto operator<=>(const Instant&, const Instant&) = default;
};

// "YYYY-MM-DD", "T" (or "t" or a space), "HH:MM:SS", an optional fraction of
// a second, then "Z" (or "z") or an offset "+HH:MM" / "-HH:MM". Absent when
// the text is anything else or names no real date and time.
std::optional<Instant> parse_rfc3339(std::string_view text);

// An optional day name and comma, day, month name, year (two-digit years
// counted from 1950, three-digit ones from 1900), "HH:MM" with optional
// ":SS", and a zone: "+HHMM" / "-HHMM", UT, GMT, the US zone names or a
// military letter (taken as UTC). Names are matched in any case; spaces
// may surround the parts, a comment in parentheses may follow. Absent when
// the text is anything else, names no real date and time, or has a day
// name that does not fit its date.
std::optional<Instant> parse_rfc2822(std::string_view text);

}  // namespace support::datetime
