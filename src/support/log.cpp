/*
 * A small logger that writes levelled events to standard error. init_tracing builds one global
 * filter from the OV_LOG variable, falling back to the verbosity count, and sets colour from
 * NO_COLOR. It must run before any event can pass, since enabled refuses everything until then.
 * Each event goes through enabled, which does a cheap check against the most verbose directive and
 * then finds the best matching directive. Events that pass are formatted by format_line as a
 * timestamp, level, target, message and fields.
 */
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <support/fatal.hpp>
#include <support/log.hpp>
#include <support/output.hpp>
#include <support/platform/env.hpp>
#include <support/safe_text.hpp>
#include <support/unicode.hpp>

namespace support::log {
namespace {

// Events are checked against this; it is set once by init_tracing and never
// changed, so readers need no lock.
struct Subscriber {
    Filter filter;
    bool colour = true;
    // The highest level named by any directive, used to reject an event without scanning the
    // directives.
    LevelFilter most_verbose = LevelFilter::off;
};

Subscriber g_subscriber;
// Written with release after g_subscriber is filled and read with acquire, so a reader that sees
// true also sees the finished subscriber.
std::atomic<bool> g_installed{false};

// How each level is shown and how verbose it is (1 = error ... 5 = trace,
// the numbering of LevelFilter).
struct LevelInfo {
    std::string_view name;
    std::string_view colour;
    int verbosity;
};

// Any value not listed falls through the switch and shows as TRACE.
LevelInfo info_of(Level level) {
    switch (level) {
        case Level::error:
            return {"ERROR", "\x1b[31m", 1};
        case Level::warn:
            return {" WARN", "\x1b[33m", 2};
        case Level::info:
            return {" INFO", "\x1b[32m", 3};
        case Level::debug:
            return {"DEBUG", "\x1b[34m", 4};
        case Level::trace:
            break;
    }
    return {"TRACE", "\x1b[35m", 5};
}

int verbosity(Level level) { return info_of(level).verbosity; }

// Names are matched case-insensitively after ASCII lowercasing; a single digit 0 to 5 is cast
// straight to LevelFilter, so "3" gives the value 3 in the numbering above.
std::optional<LevelFilter> parse_level(std::string_view text) {
    static constexpr std::pair<std::string_view, LevelFilter> k_names[] = {
        {"off", LevelFilter::off},   {"error", LevelFilter::error}, {"warn", LevelFilter::warn},
        {"info", LevelFilter::info}, {"debug", LevelFilter::debug}, {"trace", LevelFilter::trace},
    };
    const std::string lowered = support::unicode::ascii_lowercase(text);
    for (const auto& [name, level] : k_names) {
        if (lowered == name) {
            return level;
        }
    }
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '5') {
        return static_cast<LevelFilter>(text[0] - '0');
    }
    return std::nullopt;
}

// Empty text is rejected, and bytes of 0x80 and above are accepted, so non-ASCII names pass.
bool valid_target(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == ':' || c == '-' || byte >= 0x80;
    });
}

// "ov=debug" gives target ov at debug, and "warn" gives a global warn. A bare word that is not a
// level name, such as "ov", gives ov at trace. A word that is a level name, such as "info", is
// taken as a level, never as a target. "ov=" and "=debug" both fail.
std::optional<Directive> parse_directive(std::string_view text) {
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        if (auto level = parse_level(text)) {
            return Directive{std::nullopt, *level};
        }
        // A bare target lets every level of it through.
        if (valid_target(text)) {
            return Directive{std::string(text), LevelFilter::trace};
        }
        return std::nullopt;
    }
    const std::string_view target = text.substr(0, equals);
    const auto level = parse_level(text.substr(equals + 1));
    if (!valid_target(target) || !level) {
        return std::nullopt;
    }
    return Directive{std::string(target), *level};
}

// "ov" matches "ov" and "ov::…", not "ovx".
bool target_matches(std::string_view directive, std::string_view target) {
    // The "::" check stops a prefix from matching inside a longer name segment.
    return target.starts_with(directive) &&
           (target.size() == directive.size() || target.substr(directive.size()).starts_with("::"));
}

std::optional<std::string> variable(const char* name) { return support::platform::env_var(name); }

constexpr std::string_view k_dim = "\x1b[2m";
constexpr std::string_view k_italic = "\x1b[3m";
constexpr std::string_view k_reset = "\x1b[0m";

void append_styled(std::string& out, bool colour, std::string_view style, std::string_view text) {
    if (colour) {
        out += style;
        out += text;
        out += k_reset;
    } else {
        out += text;
    }
}

// UTC, truncated to microseconds, in the form YYYY-MM-DDTHH:MM:SS.ffffffZ.
std::string timestamp(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto micros = floor<microseconds>(time);
    const auto day = floor<days>(micros);
    const year_month_day date{day};
    const hh_mm_ss clock{micros - day};
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:06}Z", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                       clock.hours().count(), clock.minutes().count(), clock.seconds().count(),
                       clock.subseconds().count());
}

}  // namespace

// Empty pieces are skipped, so "" or "," gives a filter with no directives, which lets nothing
// through. One bad piece rejects the whole text.
std::optional<Filter> parse_filter(std::string_view text) {
    Filter filter;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view piece = text.substr(0, comma);
        if (!piece.empty()) {
            auto directive = parse_directive(piece);
            if (!directive) {
                return std::nullopt;
            }
            filter.directives.push_back(std::move(*directive));
        }
        if (comma == std::string_view::npos) {
            return filter;
        }
        text.remove_prefix(comma + 1);
    }
}

// Three or more verbose flags all mean trace.
std::string_view verbosity_filter(std::uint8_t verbose) {
    switch (verbose) {
        case 0:
            return "ov=warn";
        case 1:
            return "ov=info";
        case 2:
            return "ov=debug";
        default:
            return "ov=trace";
    }
}

Filter choose_filter(const std::optional<std::string>& variable, std::uint8_t verbose) {
    // OV_LOG is used only if it is valid UTF-8 and parses; otherwise it is ignored without a
    // message and the verbosity default applies.
    if (variable && support::unicode::is_valid_utf8(*variable)) {
        if (auto filter = parse_filter(*variable)) {
            return std::move(*filter);
        }
    }
    return parse_filter(verbosity_filter(verbose)).value_or(Filter{});
}

// A matching target directive beats any global one. Among matching targets the longest wins, and
// on equal length the later one wins; among global directives the later one wins. With
// "warn,ov=info,ov::net=trace", target "ov::net::http" gets trace and target "other" gets warn.
// With no match and no global directive, nothing passes.
bool allows(const Filter& filter, Level level, std::string_view target) {
    const Directive* best = nullptr;
    for (const Directive& directive : filter.directives) {
        if (directive.target) {
            if (!target_matches(*directive.target, target)) {
                continue;
            }
            if (best == nullptr || !best->target || directive.target->size() >= best->target->size()) {
                best = &directive;
            }
        } else if (best == nullptr || !best->target) {
            best = &directive;
        }
    }
    return best != nullptr && verbosity(level) <= static_cast<int>(best->level);
}

bool colour_enabled(const std::optional<std::string>& no_color) {
    // Colour is off only when NO_COLOR is set to non-empty, valid UTF-8; unset or empty keeps it
    // on.
    return !(no_color && !no_color->empty() && support::unicode::is_valid_utf8(*no_color));
}

std::string format_line(std::chrono::system_clock::time_point time, Level level, std::string_view target,
                        std::string_view message, const std::vector<Field>& fields, bool colour) {
    std::string out;
    append_styled(out, colour, k_dim, timestamp(time));
    out += ' ';
    const LevelInfo shown = info_of(level);
    append_styled(out, colour, shown.colour, shown.name);
    out += ' ';
    append_styled(out, colour, k_dim, target);
    append_styled(out, colour, k_dim, ":");
    out += ' ';
    out += message;
    // With an empty message the first field follows ": " directly, without an extra space.
    bool first = message.empty();
    for (const Field& field : fields) {
        if (!first) {
            out += ' ';
        }
        first = false;
        append_styled(out, colour, k_italic, field.name);
        append_styled(out, colour, k_dim, "=");
        // Only field values go through safe_text; the message and field names are written as they
        // are.
        out += safe_text(field.value);
    }
    out += '\n';
    return out;
}

bool enabled(Level level, std::string_view target) {
    if (!g_installed.load(std::memory_order_acquire)) {
        return false;
    }
    if (verbosity(level) > static_cast<int>(g_subscriber.most_verbose)) {
        return false;
    }
    return allows(g_subscriber.filter, level, target);
}

void emit(Level level, std::string_view target, std::string_view message, std::vector<Field> fields) {
    if (!enabled(level, target)) {
        return;
    }
    // Standard error, so that the command's own output stays parseable.
    support::output::eprint(
        format_line(std::chrono::system_clock::now(), level, target, message, fields, g_subscriber.colour));
}

void error(std::string_view target, std::string_view message, std::vector<Field> fields) {
    emit(Level::error, target, message, std::move(fields));
}
void warn(std::string_view target, std::string_view message, std::vector<Field> fields) {
    emit(Level::warn, target, message, std::move(fields));
}
void info(std::string_view target, std::string_view message, std::vector<Field> fields) {
    emit(Level::info, target, message, std::move(fields));
}
void debug(std::string_view target, std::string_view message, std::vector<Field> fields) {
    emit(Level::debug, target, message, std::move(fields));
}
void trace(std::string_view target, std::string_view message, std::vector<Field> fields) {
    emit(Level::trace, target, message, std::move(fields));
}

void init_tracing(std::uint8_t verbose) {
    if (g_installed.load(std::memory_order_acquire)) {
        // A second call is fatal, because readers rely on the subscriber never changing once
        // installed.
        support::fatal(
            "Unable to install global subscriber: a global default trace dispatcher has already been set");
    }
    g_subscriber.filter = choose_filter(variable("OV_LOG"), verbose);
    g_subscriber.colour = colour_enabled(variable("NO_COLOR"));
    // Start from off, the lowest value, so an empty filter leaves every level rejected by the
    // quick check in enabled.
    g_subscriber.most_verbose = LevelFilter::off;
    for (const Directive& directive : g_subscriber.filter.directives) {
        g_subscriber.most_verbose = std::max(g_subscriber.most_verbose, directive.level);
    }
    g_installed.store(true, std::memory_order_release);
}

}  // namespace support::log
