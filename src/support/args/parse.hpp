#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <support/args/command.hpp>
#include <support/env.hpp>
#include <support/error.hpp>
#include <variant>
#include <vector>

namespace support::args {

// Where a value came from, weakest first.
enum class ValueSource { default_value, environment, command_line };

// The value of one argument at one level.
struct ArgValue {
    ValueSource source = ValueSource::default_value;
    std::vector<std::string> values;  // validated words, in command-line order (none for flags)
    std::uint8_t occurrences = 0;     // for flags and counts, saturating at 255
    std::size_t order = 0;            // when it was met, to name conflicts in command-line order
};

// The arguments of one level of the chosen command path.
struct LevelMatches {
    std::string name{};                                    // the command's name
    std::vector<std::pair<std::string, ArgValue>> args{};  // by id, in the order met

    const ArgValue* find(std::string_view id) const;
    ArgValue* find(std::string_view id);
};

// A successful parse: one level per command of the chosen path, root first.
struct Matches {
    std::vector<LevelMatches> levels{};
};

// The end of a parse that does not yield matches: help, version or a usage
// error. Exactly one of `out` (standard output) and `err` is meant to be printed.
struct ParseExit {
    int status = 0;
    std::string out{};
    std::string err{};
};

using support::EnvLookup;
using support::process_env;

// Whether output to a stream is coloured, and how wide the help is wrapped.
struct Styles {
    bool color_out = false;
    bool color_err = false;
    std::size_t width = 100;
};

// Whether a stream that is (or is not) a terminal gets colours, following
// NO_COLOR, CLICOLOR, CLICOLOR_FORCE and TERM.
bool use_color(bool is_terminal, const EnvLookup& env);

// Parse `args` (args[0] is the program's path; its last component names the
// program in usage lines) against `root`, which is finalized first if needed.
// Global arguments are merged over the chosen path: the command line beats
// the environment, which beats a default; among equals the deeper level
// wins; the result is written back to every level.
std::variant<Matches, ParseExit> parse(const Command& root, std::span<const std::string> args,
                                       const EnvLookup& env, const Styles& styles = {});

// Readers of a level's values, for building records from matches. They fail
// with "the following required argument was not provided: {id}" when a value
// that must be there is missing.
Result<bool> get_flag(const LevelMatches& level, std::string_view id);
Result<std::uint8_t> get_count(const LevelMatches& level, std::string_view id);
Result<std::string> get_text(const LevelMatches& level, std::string_view id);
std::optional<std::string> get_optional_text(const LevelMatches& level, std::string_view id);
Result<std::filesystem::path> get_path(const LevelMatches& level, std::string_view id);
std::optional<std::filesystem::path> get_optional_path(const LevelMatches& level, std::string_view id);
Result<std::uint32_t> get_u32(const LevelMatches& level, std::string_view id);
std::optional<std::uint32_t> get_optional_u32(const LevelMatches& level, std::string_view id);
std::vector<std::string> get_list(const LevelMatches& level, std::string_view id);

// A usage error built outside the parser (for readers that disagree with the
// definition): "error: {message}\n" on stderr with status 2.
ParseExit usage_exit(std::string_view message, const Styles& styles = {});

}  // namespace support::args
