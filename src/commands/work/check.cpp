#include <fmt/format.h>
#include <fmt/ranges.h>

#include <chrono>
#include <commands/context.hpp>
#include <commands/work/check.hpp>
#include <ctime>
#include <ov/api.hpp>
#include <string_view>
#include <support/output.hpp>
#include <support/output_json.hpp>
#include <support/platform/local_time.hpp>

namespace commands::work::check {
namespace {

constexpr std::int64_t k_day_seconds = 86'400;

// Where a digit must stand in "YYYY-MM-DD"; the other places hold '-'.
constexpr std::string_view k_pattern = "dddd-dd-dd";

// Days since 1970-01-01 of the date `text`, or what is wrong with it.
std::expected<std::int64_t, std::string> parse_date(std::string_view text) {
    for (std::size_t i = 0; i < k_pattern.size(); ++i) {
        if (i >= text.size()) {
            return std::unexpected("premature end of input");
        }
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (k_pattern[i] == 'd' ? !digit : text[i] != '-') {
            return std::unexpected("input contains invalid characters");
        }
    }
    if (text.size() > k_pattern.size()) {
        return std::unexpected("trailing input");
    }
    const auto number = [&](std::size_t at, std::size_t length) {
        int value = 0;
        for (const char c : text.substr(at, length)) {
            value = value * 10 + (c - '0');
        }
        return value;
    };
    const std::chrono::year_month_day date{std::chrono::year{number(0, 4)},
                                           std::chrono::month{static_cast<unsigned>(number(5, 2))},
                                           std::chrono::day{static_cast<unsigned>(number(8, 2))}};
    if (!date.ok()) {
        return std::unexpected("input is out of range");
    }
    return std::chrono::sys_days{date}.time_since_epoch().count();
}

std::int64_t floor_div(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

// Seconds east of UTC that the time-zone service gives for `now`; 0 (UTC)
// when it gives none.
std::int64_t local_offset_seconds(std::time_t now) {
    return support::platform::local_utc_offset(now).value_or(0);
}

}  // namespace

DayWindow today_window(std::int64_t now_seconds, std::int64_t offset_seconds) {
    const std::int64_t local_day = floor_div(now_seconds + offset_seconds, k_day_seconds);
    const std::int64_t start = (local_day * k_day_seconds - offset_seconds) * 1000;
    return DayWindow{start, start + k_day_ms, "today"};
}

support::Result<DayWindow> window_for_date_ms(const std::optional<std::string>& date) {
    if (!date) {
        const std::time_t now = std::time(nullptr);
        return today_window(static_cast<std::int64_t>(now), local_offset_seconds(now));
    }
    const auto days = parse_date(*date);
    if (!days) {
        return std::unexpected(
            support::make_error(fmt::format("--date `{}` not YYYY-MM-DD: {}", *date, days.error())));
    }
    const std::int64_t start = *days * k_day_seconds * 1000;
    return DayWindow{start, start + k_day_ms, *date};
}

support::Status run(const cli::WorkCheckArgs& args, const ::config::Config& config) {
    OV_TRY_ASSIGN(const auto client, client_from_cfg(config));
    OV_TRY_ASSIGN(const DayWindow window, window_for_date_ms(args.date));
    OV_TRY_ASSIGN(
        const auto check,
        support::with_context(ov::api::check_work(client, window.start, window.end), "check work items"));
    const std::vector<std::string>& rows = check.missing;
    const auto print_rows = [&] {
        for (const std::string& row : rows) {
            support::output::println(fmt::format("- {}", row));
        }
    };
    // An issue that could not be looked up is not known to be logged: the
    // check failed. The issues known to be missing are still listed, but not
    // as JSON, which would read as the complete list.
    if (!check.unchecked.empty()) {
        if (!args.json) {
            print_rows();
        }
        return std::unexpected(support::make_error(
            fmt::format("could not check work items of {} issue(s) for {}: {}", check.unchecked.size(),
                        window.label, fmt::join(check.unchecked, ", "))));
    }
    if (args.json) {
        support::output::print_json_array(rows.size(), [&](support::json::Writer& writer, std::size_t index) {
            writer.string(rows[index]);
        });
        return {};
    }
    if (rows.empty()) {
        support::output::println(fmt::format("All issues have work logged for {}.", window.label));
        return {};
    }
    print_rows();
    return {};
}

}  // namespace commands::work::check
