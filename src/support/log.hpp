#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Structured logging: events with a level, a target (the emitting module's
// path, such as "ov::ov::client"), a message and name=value fields, written
// as one line each to standard error through support::output:
//
//     2026-12-15T19:13:58.123456Z DEBUG ov::ov::client: retrying GET url=http://x attempt=1
//
// The filter comes from the OV_LOG variable when it is set and valid, else
// from the -v count. Until `init_tracing` runs every event is off.
namespace support::log {

enum class Level { trace, debug, info, warn, error };

struct Field {
    std::string name;
    std::string value;
};

// Whether an event of `level` and `target` would be written. Cheap: check it
// before formatting expensive fields.
bool enabled(Level level, std::string_view target);

// Write the event when the filter lets it through.
void emit(Level level, std::string_view target, std::string_view message, std::vector<Field> fields = {});

void error(std::string_view target, std::string_view message, std::vector<Field> fields = {});
void warn(std::string_view target, std::string_view message, std::vector<Field> fields = {});
void info(std::string_view target, std::string_view message, std::vector<Field> fields = {});
void debug(std::string_view target, std::string_view message, std::vector<Field> fields = {});
void trace(std::string_view target, std::string_view message, std::vector<Field> fields = {});

// Choose the filter (OV_LOG, else the -v count) and the colour rule (NO_COLOR)
// and install the process's single subscriber. Called once by main, before
// any command runs; a second call is an internal failure (status 101).
void init_tracing(std::uint8_t verbose);

// --- The pieces `init_tracing` is made of, for tests. ---

// How verbose a directive lets events be; `off` lets none through.
enum class LevelFilter { off, error, warn, info, debug, trace };

// `level` (target absent: every target) or `target=level`.
struct Directive {
    std::optional<std::string> target;
    LevelFilter level;
};

struct Filter {
    std::vector<Directive> directives;
};

// Parse the directive syntax: a comma-separated list of `level`, `target` or
// `target=level`, levels trace, debug, info, warn, error and off in any case
// (or 0 = off to 5 = trace), empty pieces skipped. Absent when any directive
// is rejected.
std::optional<Filter> parse_filter(std::string_view text);

// The filter text the -v count stands for: "ov=warn", "ov=info", "ov=debug",
// "ov=trace" for 0, 1, 2 and 3 or more.
std::string_view verbosity_filter(std::uint8_t verbose);

// The filter from the raw value of OV_LOG (absent when unset) and the -v
// count: the variable's when it is valid UTF-8 and parses (an empty value is
// a filter of no directives: everything off), else the count's.
Filter choose_filter(const std::optional<std::string>& variable, std::uint8_t verbose);

// Whether `filter` lets an event through: the directive with the longest
// target matching `target` decides (a target matches itself and the module
// paths below it: "ov" matches "ov" and "ov::x", not "ovx"; a bare level
// matches every target); with no matching directive the event is off.
bool allows(const Filter& filter, Level level, std::string_view target);

// Colours stay on unless NO_COLOR (raw value, absent when unset) is non-empty
// valid UTF-8.
bool colour_enabled(const std::optional<std::string>& no_color);

// The line written for one event, line break included; field values in their
// safe form (support::safe_text), since they may hold the tracker's text.
std::string format_line(std::chrono::system_clock::time_point time, Level level, std::string_view target,
                        std::string_view message, const std::vector<Field>& fields, bool colour);

}  // namespace support::log
