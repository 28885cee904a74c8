#include <support/datetime.hpp>
#include <support/unicode.hpp>

#include <array>
#include <cctype>
#include <chrono>

namespace support::datetime {

namespace {

constexpr std::int64_t k_seconds_per_day = 86'400;

struct Civil {
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    unsigned hour = 0;
    unsigned minute = 0;
    unsigned second = 0;
    std::uint32_t nanos = 0;
    std::int64_t offset_seconds = 0;  // east of UTC
};

// The calendar date of `t`; absent when it names no real day (years beyond
// what std::chrono::year holds included).
std::optional<std::chrono::sys_days> date_of(const Civil& t) {
    if (t.year < static_cast<int>(std::chrono::year::min()) ||
        t.year > static_cast<int>(std::chrono::year::max())) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year{static_cast<int>(t.year)},
                                           std::chrono::month{t.month}, std::chrono::day{t.day}};
    if (!date.ok()) {
        return std::nullopt;
    }
    return std::chrono::sys_days{date};
}

std::optional<Instant> to_instant(const Civil& t) {
    const auto date = date_of(t);
    if (!date || t.hour > 23 || t.minute > 59 || t.second > 60) {
        return std::nullopt;
    }
    const std::int64_t days = date->time_since_epoch().count();
    const unsigned second = t.second == 60 ? 59 : t.second;
    const std::uint32_t nanos = t.second == 60 ? t.nanos + 1'000'000'000U : t.nanos;
    return Instant{days * k_seconds_per_day + t.hour * 3600 + t.minute * 60 + second - t.offset_seconds,
                   nanos};
}

// Walks a text from the front.
struct Cursor {
    std::string_view rest;

    bool done() const { return rest.empty(); }
    bool eat(char c) {
        if (!rest.empty() && rest.front() == c) {
            rest.remove_prefix(1);
            return true;
        }
        return false;
    }
    void skip_space() {
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t' || rest.front() == '\r' ||
                                 rest.front() == '\n')) {
            rest.remove_prefix(1);
        }
    }
    // A run of `min` to `max` decimal digits (not followed by another digit).
    std::optional<std::int64_t> number(std::size_t min, std::size_t max) {
        std::size_t n = 0;
        std::int64_t value = 0;
        while (n < rest.size() && std::isdigit(static_cast<unsigned char>(rest[n])) != 0) {
            if (n == max) {
                return std::nullopt;
            }
            value = value * 10 + (rest[n] - '0');
            ++n;
        }
        if (n < min) {
            return std::nullopt;
        }
        rest.remove_prefix(n);
        return value;
    }
    // A run of at most 16 ASCII letters, lower-cased.
    std::string word() {
        std::size_t n = 0;
        while (n < rest.size() && n < 16 && std::isalpha(static_cast<unsigned char>(rest[n])) != 0) {
            ++n;
        }
        std::string lowered = unicode::ascii_lowercase(rest.substr(0, n));
        rest.remove_prefix(n);
        return lowered;
    }
};

constexpr std::array<std::string_view, 7> k_day_names = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
constexpr std::array<std::string_view, 12> k_month_names = {"jan", "feb", "mar", "apr", "may", "jun",
                                                            "jul", "aug", "sep", "oct", "nov", "dec"};

struct ZoneName {
    std::string_view name;
    int hours;
};
constexpr std::array<ZoneName, 10> k_zone_names = {
    ZoneName{"ut", 0},   ZoneName{"gmt", 0},  ZoneName{"est", -5}, ZoneName{"edt", -4}, ZoneName{"cst", -6},
    ZoneName{"cdt", -5}, ZoneName{"mst", -7}, ZoneName{"mdt", -6}, ZoneName{"pst", -8}, ZoneName{"pdt", -7},
};

template <std::size_t N>
std::optional<unsigned> index_of(const std::array<std::string_view, N>& names, std::string_view word) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == word) {
            return static_cast<unsigned>(i);
        }
    }
    return std::nullopt;
}

std::optional<std::int64_t> rfc2822_zone(Cursor& cursor) {
    const bool plus = cursor.eat('+');
    if (plus || cursor.eat('-')) {
        const auto digits = cursor.number(4, 4);
        if (!digits || *digits % 100 > 59) {
            return std::nullopt;
        }
        const std::int64_t seconds = (*digits / 100) * 3600 + (*digits % 100) * 60;
        return plus ? seconds : -seconds;
    }
    const std::string name = cursor.word();
    for (const ZoneName& zone : k_zone_names) {
        if (zone.name == name) {
            return zone.hours * 3600;
        }
    }
    // Military letters carry no trustworthy offset: taken as UTC.
    if (name.size() == 1 && name != "j") {
        return 0;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Instant> parse_rfc3339(std::string_view text) {
    Cursor c{text};
    Civil t;
    // Each field has a fixed width and a fixed separator after it.
    std::int64_t fields[6] = {};
    constexpr std::size_t k_widths[6] = {4, 2, 2, 2, 2, 2};
    constexpr std::string_view k_separators[6] = {"-", "-", "Tt ", ":", ":", ""};
    for (std::size_t i = 0; i < 6; ++i) {
        const auto value = c.number(k_widths[i], k_widths[i]);
        if (!value) {
            return std::nullopt;
        }
        fields[i] = *value;
        if (!k_separators[i].empty()) {
            if (c.done() || k_separators[i].find(c.rest.front()) == std::string_view::npos) {
                return std::nullopt;
            }
            c.rest.remove_prefix(1);
        }
    }
    t.year = fields[0];
    t.month = static_cast<unsigned>(fields[1]);
    t.day = static_cast<unsigned>(fields[2]);
    t.hour = static_cast<unsigned>(fields[3]);
    t.minute = static_cast<unsigned>(fields[4]);
    t.second = static_cast<unsigned>(fields[5]);
    if (c.eat('.')) {
        std::size_t digits = 0;
        while (!c.done() && std::isdigit(static_cast<unsigned char>(c.rest.front())) != 0) {
            // Digits past the ninth are below a nanosecond.
            if (digits < 9) {
                t.nanos = t.nanos * 10 + static_cast<std::uint32_t>(c.rest.front() - '0');
            }
            ++digits;
            c.rest.remove_prefix(1);
        }
        if (digits == 0) {
            return std::nullopt;
        }
        for (std::size_t i = digits; i < 9; ++i) {
            t.nanos *= 10;
        }
    }
    if (!(c.eat('Z') || c.eat('z'))) {
        const bool plus = c.eat('+');
        if (!plus && !c.eat('-')) {
            return std::nullopt;
        }
        const auto hours = c.number(2, 2);
        if (!hours || !c.eat(':')) {
            return std::nullopt;
        }
        const auto minutes = c.number(2, 2);
        if (!minutes || *hours > 23 || *minutes > 59) {
            return std::nullopt;
        }
        t.offset_seconds = (plus ? 1 : -1) * (*hours * 3600 + *minutes * 60);
    }
    if (!c.done()) {
        return std::nullopt;
    }
    return to_instant(t);
}

std::optional<Instant> parse_rfc2822(std::string_view text) {
    Cursor c{text};
    Civil t;
    c.skip_space();
    std::optional<unsigned> day_name;
    if (!c.done() && std::isalpha(static_cast<unsigned char>(c.rest.front())) != 0) {
        day_name = index_of(k_day_names, c.word());
        c.skip_space();
        if (!day_name || !c.eat(',')) {
            return std::nullopt;
        }
        c.skip_space();
    }
    const auto day = c.number(1, 2);
    c.skip_space();
    const auto month = index_of(k_month_names, c.word());
    c.skip_space();
    const auto year = c.number(2, 9);
    if (!day || !month || !year) {
        return std::nullopt;
    }
    c.skip_space();
    const auto hour = c.number(2, 2);
    c.skip_space();
    if (!hour || !c.eat(':')) {
        return std::nullopt;
    }
    c.skip_space();
    const auto minute = c.number(2, 2);
    if (!minute) {
        return std::nullopt;
    }
    c.skip_space();
    std::int64_t second = 0;
    if (c.eat(':')) {
        c.skip_space();
        const auto seconds = c.number(2, 2);
        if (!seconds) {
            return std::nullopt;
        }
        second = *seconds;
    }
    c.skip_space();
    const auto offset = rfc2822_zone(c);
    if (!offset) {
        return std::nullopt;
    }
    c.skip_space();
    if (c.eat('(')) {
        const std::size_t close = c.rest.find(')');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        c.rest.remove_prefix(close + 1);
        c.skip_space();
    }
    if (!c.done()) {
        return std::nullopt;
    }
    t.year = *year < 50 ? *year + 2000 : *year < 1000 ? *year + 1900 : *year;
    t.month = *month + 1;
    t.day = static_cast<unsigned>(*day);
    t.hour = static_cast<unsigned>(*hour);
    t.minute = static_cast<unsigned>(*minute);
    t.second = static_cast<unsigned>(second);
    t.offset_seconds = *offset;
    auto instant = to_instant(t);
    if (instant && day_name && *day_name != std::chrono::weekday{*date_of(t)}.c_encoding()) {
        return std::nullopt;
    }
    return instant;
}

}  // namespace support::datetime
