#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The declarative definition of a command tree. One definition drives
// parsing, help and usage output, usage errors and shell completions.
namespace support::args {

// How an argument takes its value.
enum class ValueKind {
    flag,     // no value; true exactly when given
    count,    // no value; the number of occurrences, saturating at 255
    text,     // one value that must be valid UTF-8
    path,     // one value taken as the operating system gives it; must be non-empty
    u32,      // one decimal whole number from 0 to 4294967295, optional leading '+'
    choice,   // one value equal to one of `possible_values` (case included)
    help,     // the generated -h/--help flag
    version,  // the generated -V/--version flag (root only)
};

// One allowed word of a `choice` argument, with the text the long help shows.
struct PossibleValue {
    std::string name{};
    std::string help{};
};

// One argument: an option (`long_name` and/or `short_name`) or a positional
// (`index` set). Field defaults describe an optional flag.
struct Arg {
    std::string id{};                  // identifier in the parse result
    std::string long_name{};           // without the leading "--"; empty for none
    std::optional<char> short_name{};  // without the leading '-'
    std::string value_name{};          // shown as <VALUE_NAME>; empty: the upper-cased id
    ValueKind kind = ValueKind::flag;
    std::vector<PossibleValue> possible_values{};  // for ValueKind::choice
    std::string help{};
    bool required = false;
    std::optional<std::size_t> index{};          // 1-based position among the positionals
    bool takes_all = false;                      // positional taking every remaining positional word
    std::optional<std::string> default_value{};  // filled in when absent, shown as [default: …]
    std::optional<std::string> env{};            // environment fallback, read when not given
    bool hidden = false;                         // accepted, but left out of help, usage and completions
    std::vector<std::string> conflicts_with{};   // ids; the relation holds both ways
    bool global = false;                         // copied to every level below the one defining it
};

enum class CommandKind {
    normal,
    help,  // the generated `help` subcommand: its words name a path of subcommands
};

// One command with its arguments and subcommands.
struct Command {
    std::string name{};
    std::string about{};
    std::string version{};  // non-empty on the root only: adds -V/--version
    std::vector<Arg> args{};
    std::vector<Command> subcommands{};
    bool subcommand_required = false;
    bool help_when_no_args = false;  // with no subcommand and nothing given: help on stderr, status 2
    CommandKind kind = CommandKind::normal;
    bool finalized = false;  // set by `finalize`
};

// Return `root` completed with the generated entries: global arguments
// copied to every level (a level's own argument of the same id takes their
// place, and a global loses a short or long name that the level uses
// itself), -h/--help on every command, -V/--version on the root, and the
// `help` subcommand on every command that has subcommands. Idempotent.
Command finalize(Command root);

// The name shown for `arg` in messages: "--query <QUERY>", "--json",
// "--verbose...", "<SHELL>", "<DESCRIPTION>...".
std::string display_name(const Arg& arg);

// The value name of `arg` as shown between angle brackets.
std::string value_name(const Arg& arg);

// Whether `arg` takes a value from the command line.
bool takes_value(const Arg& arg);

// The subcommand of `command` called `name`, or nullptr.
const Command* find_subcommand(const Command& command, std::string_view name);

}  // namespace support::args
