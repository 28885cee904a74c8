/*
 * Flattens a finalized command tree into the list of levels that each shell generator walks, and
 * supplies the naming, joining and quoting helpers those generators share. `levels` starts
 * `add_levels` at the root with an empty path; a normal subcommand recurses into `add_levels`,
 * while a `help` subcommand hands its parent to `add_help_levels`, which walks that subtree again
 * and records only subcommand words. Levels keep raw pointers into the Command they came from, so
 * that Command must stay alive and unchanged while they are used.
 */
#include <algorithm>
#include <cctype>
#include <iterator>
#include <support/args/completion_model.hpp>

namespace support::args::completion {

namespace {

// With include_help false the generated `help` subcommand is dropped, which keeps a help level
// from offering `help` again.
std::vector<Word> visible_subcommands(const Command& command, bool include_help) {
    std::vector<Word> words;
    for (const Command& sub : command.subcommands) {
        if (sub.kind == CommandKind::help && !include_help) {
            continue;
        }
        words.push_back(Word{.name = sub.name, .about = sub.about});
    }
    return words;
}

// The levels under a `help` subcommand: each names a path of `target`'s
// subcommands. A nested `help` is left out: asking for the help of `help`
// from inside `help` helps nobody.
void add_help_levels(std::vector<Level>& out, std::vector<std::string> path, const Command& target) {
    // A help level carries subcommand words only, no options or positionals. For root "ov" with
    // subcommands "issue" and "help", the path {"help"} offers "issue", then {"help","issue"}
    // offers the subcommands of "issue".
    out.push_back(Level{.path = path, .subcommands = visible_subcommands(target, false)});
    for (const Command& sub : target.subcommands) {
        if (sub.kind == CommandKind::help) {
            continue;
        }
        std::vector<std::string> deeper = path;
        deeper.push_back(sub.name);
        add_help_levels(out, std::move(deeper), sub);
    }
}

void add_levels(std::vector<Level>& out, std::vector<std::string> path, const Command& command) {
    Level level{.path = path, .subcommands = visible_subcommands(command, true)};
    for (const Arg& arg : command.args) {
        if (arg.hidden) {
            continue;
        }
        (arg.index ? level.positionals : level.options).push_back(&arg);
    }
    // Generators treat positionals[i] as the slot reached after i positional words, so they are
    // ordered by their 1-based index; the stable sort keeps definition order among equal indexes.
    // Only args with `index` set reach this vector, so the dereference has a value.
    std::ranges::stable_sort(level.positionals, {}, [](const Arg* arg) { return *arg->index; });
    out.push_back(std::move(level));
    for (const Command& sub : command.subcommands) {
        std::vector<std::string> deeper = path;
        deeper.push_back(sub.name);
        // The path already ends in "help", but the parent `command` is passed as the target,
        // because the words after `help` name the parent's subcommands.
        if (sub.kind == CommandKind::help) {
            add_help_levels(out, std::move(deeper), command);
        } else {
            add_levels(out, std::move(deeper), sub);
        }
    }
}

// A separator goes in only once `out` is non-empty, so {"", "a"} joined by "," gives "a".
std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) {
            out += separator;
        }
        out += part;
    }
    return out;
}

}  // namespace

std::vector<Level> levels(const Command& root) {
    std::vector<Level> out;
    add_levels(out, {}, root);
    return out;
}

ValueHint value_hint(const Arg& arg) {
    switch (arg.kind) {
        case ValueKind::path:
            return ValueHint::path;
        case ValueKind::choice:
            return ValueHint::choices;
        default:
            return ValueHint::none;
    }
}

std::vector<std::string> spellings(const Arg& arg) {
    std::vector<std::string> out;
    if (arg.short_name) {
        out.push_back(std::string("-") + *arg.short_name);
    }
    if (!arg.long_name.empty()) {
        out.push_back("--" + arg.long_name);
    }
    return out;
}

std::vector<std::string> value_option_spellings(const Level& level) {
    std::vector<std::string> out;
    for (const Arg* arg : level.options) {
        if (takes_value(*arg)) {
            std::ranges::copy(spellings(*arg), std::back_inserter(out));
        }
    }
    return out;
}

// Both lists are searched so a conflict declared on either side is found. The pointer test drops
// `arg` itself, so `arg` must be the very object the level points to.
std::vector<const Arg*> conflicting(const Level& level, const Arg& arg) {
    std::vector<const Arg*> out;
    for (const Arg* other : level.options) {
        bool listed = std::ranges::find(arg.conflicts_with, other->id) != arg.conflicts_with.end() ||
                      std::ranges::find(other->conflicts_with, arg.id) != other->conflicts_with.end();
        if (listed && other != &arg) {
            out.push_back(other);
        }
    }
    return out;
}

std::string joined(std::string_view bin_name, const Level& level, std::string_view separator) {
    std::vector<std::string> parts{std::string(bin_name)};
    parts.insert(parts.end(), level.path.begin(), level.path.end());
    return join(parts, separator);
}

std::string identifier(std::string_view bin_name, const Level& level, std::string_view separator) {
    std::vector<std::string> parts{std::string(bin_name)};
    parts.insert(parts.end(), level.path.begin(), level.path.end());
    for (std::string& part : parts) {
        // The lambda takes unsigned char so bytes of UTF-8 text never reach isalnum as negative
        // values, and the c < 0x80 test keeps locale letters out; each such byte becomes its own
        // '_', so "set-state" gives "set_state".
        std::ranges::replace_if(
            part, [](unsigned char c) { return !(std::isalnum(c) != 0 && c < 0x80); }, '_');
    }
    return join(parts, separator);
}

std::string subcommand_names(const Level& level, std::string_view separator) {
    std::vector<std::string> names;
    for (const Word& word : level.subcommands) {
        names.push_back(word.name);
    }
    return join(names, separator);
}

std::string value_names(const Arg& arg, std::string_view separator) {
    std::vector<std::string> names;
    for (const PossibleValue& value : arg.possible_values) {
        names.push_back(value.name);
    }
    return join(names, separator);
}

bool positionals_bounded(const Level& level) {
    return std::ranges::none_of(level.positionals, [](const Arg* arg) { return arg->takes_all; });
}

// The search resumes after each inserted `to`, so inserted text is never scanned again: replacing
// "'" with "''" in "a'" gives "a''", not a loop.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        std::size_t found = text.find(from, start);
        if (found == std::string_view::npos) {
            out += text.substr(start);
            return out;
        }
        out += text.substr(start, found - start);
        out += to;
        start = found + from.size();
    }
}

// "it's" becomes 'it''s'.
std::string apostrophe_quoted(std::string_view text) { return "'" + replace_all(text, "'", "''") + "'"; }

std::string apostrophe_quoted_list(const std::vector<std::string>& items, std::string_view separator) {
    std::vector<std::string> quoted;
    for (const std::string& item : items) {
        quoted.push_back(apostrophe_quoted(item));
    }
    return join(quoted, separator);
}

std::string backslash_escaped(std::string_view text, std::string_view special) {
    std::string out;
    for (char c : text) {
        if (special.find(c) != std::string_view::npos) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

}  // namespace support::args::completion
