#pragma once

#include <string>
#include <string_view>
#include <support/args/command.hpp>
#include <vector>

// The command tree flattened into the levels a completion script has to know
// about, shared by the generators of every shell.
namespace support::args::completion {

// A word that selects a deeper level, with the text shown beside it.
struct Word {
    std::string name{};
    std::string about{};
};

// One level a command line can reach. Options and positionals point into the
// definition the levels were made from, which must outlive them.
struct Level {
    std::vector<std::string> path{};        // subcommand words after the program name; empty for the root
    std::vector<const Arg*> options{};      // visible options in definition order
    std::vector<const Arg*> positionals{};  // visible positionals in index order
    std::vector<Word> subcommands{};        // words selecting a deeper level, in definition order
};

// What a shell can offer for an option's value or a positional.
enum class ValueHint {
    none,     // free text or a number: nothing to offer
    path,     // file names
    choices,  // the possible values
};

// Every level of `root`, which must be finalized, the root first and each level before
// the levels below it. Under every `help` subcommand there is a level for each
// path of subcommand names it accepts; those levels have subcommands only.
std::vector<Level> levels(const Command& root);

ValueHint value_hint(const Arg& arg);

// The spellings of an option: "-q", "--quiet" (short first).
std::vector<std::string> spellings(const Arg& arg);

// The spellings of the options that take a value from the next word.
std::vector<std::string> value_option_spellings(const Level& level);

// The options of `level` that `arg` conflicts with, either way round.
std::vector<const Arg*> conflicting(const Level& level, const Arg& arg);

// `bin_name` and the path words joined by `separator`: "ov;issue;tag".
std::string joined(std::string_view bin_name, const Level& level, std::string_view separator);

// The same, with every character that is not an ASCII letter or digit turned
// into '_', for use in function names: "ov__issue__set_state".
std::string identifier(std::string_view bin_name, const Level& level, std::string_view separator);

// The names of `level`'s subcommands joined by `separator`.
std::string subcommand_names(const Level& level, std::string_view separator);

// The names of the possible values of `arg` joined by `separator`.
std::string value_names(const Arg& arg, std::string_view separator);

// Whether every positional slot of `level` is bounded (none takes all remaining words).
bool positionals_bounded(const Level& level);

// `text` with every occurrence of `from` replaced by `to`.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

// `text` between apostrophes, each apostrophe in it written twice (the
// single-quoted strings of elvish and PowerShell).
std::string apostrophe_quoted(std::string_view text);

// Each item apostrophe-quoted, joined by `separator`.
std::string apostrophe_quoted_list(const std::vector<std::string>& items, std::string_view separator);

// `text` with each character listed in `special` preceded by a backslash.
std::string backslash_escaped(std::string_view text, std::string_view special);

}  // namespace support::args::completion
