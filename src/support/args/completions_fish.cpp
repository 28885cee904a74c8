/*
 * Builds a fish completion script as one string, from the flattened levels of a command tree.
 * helpers() emits shell functions under a prefix taken from the binary name: two lookup tables
 * keyed by subcommand path, a walker that rebuilds the current subcommand path from the tokens
 * before the cursor, and two tests against that path. fish_script then writes `complete` lines
 * level by level. Each line is conditioned on the test for its own exact path, so an option
 * declared on `issue` is not offered under `issue attachment`.
 */
#include <support/args/completion_model.hpp>
#include <support/args/completion_shells.hpp>

namespace support::args::completion {

namespace {

// fish's own `__fish_seen_subcommand_from` cannot tell `ov list` from
// `ov issue attachment list`, nor an option's value from a subcommand, so the
// script carries a helper that follows the exact subcommand path instead.

std::string single_quoted(std::string_view text) { return "'" + backslash_escaped(text, "\\'") + "'"; }

// Escapes backslash, double quote and `$` so that fish expands no variable inside the quotes.
std::string double_quoted(std::string_view text) { return "\"" + backslash_escaped(text, "\\\"$") + "\""; }

// Each word gets a leading space, e.g. path {issue, attachment} gives " issue attachment" and the
// root's empty path gives "". That form can be appended directly after a helper name on a `-n`
// condition.
std::string path_words(const Level& level) {
    std::string out;
    for (const std::string& word : level.path) {
        out += " " + word;
    }
    return out;
}

// A candidate list for `-a`, which fish expands again when completing:
// "{project\t'Group rows',none\t''}". Every value carries a description, an
// empty one included, as fish would otherwise show the line's own `-d`.
std::string candidates(const Arg& arg) {
    std::string items;
    for (const PossibleValue& value : arg.possible_values) {
        // A comma goes between items only, never before the first one.
        items += items.empty() ? "" : ",";
        // The name is escaped against every character fish would read as syntax when it expands
        // the list again. The two-character `\t` is not an escape inside double quotes, so it
        // survives as text and becomes the tab between value and description on that second
        // expansion.
        items +=
            backslash_escaped(value.name, "\\'\",{}$ \t*?()[]~#%;|&<>") + "\\t" + single_quoted(value.help);
    }
    // Braces are added only around two or more values; a single value is written bare.
    return double_quoted(arg.possible_values.size() == 1 ? items : "{" + items + "}");
}

// `-r` makes the option require a value. A path hint adds `-F` to keep file completion, and
// choices add `-f` with the candidate list. With no hint, file completion is switched off and
// nothing is offered for the value.
std::string value_flags(const Arg& arg) {
    switch (value_hint(arg)) {
        case ValueHint::path:
            return " -r -F";
        case ValueHint::choices:
            return " -r -f -a " + candidates(arg);
        case ValueHint::none:
            break;
    }
    return " -r -f";
}

// Emits a fish function that matches its arguments, joined into one string, against each level's
// path and prints that level's words. `words_of` maps a Level to a space-separated word string.
// Levels with no words get no case, so a call for them prints nothing.
std::string switch_function(std::string_view name, std::string_view about, const std::vector<Level>& levels,
                            const auto& words_of) {
    std::string out = "# " + std::string(about) + "\n";
    out += "function " + std::string(name) + "\n";
    // Quoting `$argv` joins the arguments with single spaces, so a call with `issue attachment`
    // matches the case 'issue attachment'.
    out += "    switch \"$argv\"\n";
    for (const Level& level : levels) {
        std::string words = words_of(level);
        if (words.empty()) {
            continue;
        }
        std::string path = path_words(level);
        // substr(1) drops the leading space from path_words. The root level's case is '', which
        // matches a call with no arguments.
        out += "        case " + single_quoted(path.empty() ? path : path.substr(1)) + "\n";
        // One word per line, so that fish's command substitution yields a list that `contains` can
        // search.
        out += "            printf '%s\\n' " + words + "\n";
    }
    out += "    end\n";
    out += "end\n";
    return out;
}

std::string helpers(const std::string& prefix, const std::vector<Level>& levels) {
    std::string out;
    out += switch_function(prefix + "_subcommands", "The subcommands at the path given as arguments.", levels,
                           [](const Level& level) { return subcommand_names(level, " "); });
    out += "\n";
    out +=
        switch_function(prefix + "_value_options",
                        "The options that take the next word as their value at the path given as arguments.",
                        levels, [](const Level& level) {
                            std::string words;
                            for (const std::string& spelling : value_option_spellings(level)) {
                                words += words.empty() ? spelling : " " + spelling;
                            }
                            return words;
                        });
    out += "\n";
    // The walker takes the tokens before the cursor and drops the command name. A value option at
    // the current path sets `skip`, which drops the next word. A word extends the path only if it
    // is a subcommand of the path built so far. For example, `ov issue --x v attachment`, where
    // `--x` takes a value under `issue`, gives "issue attachment". Walking stops at `--`.
    out +=
        "# The subcommand path of the command line being completed, words separated by spaces.\n"
        "function " +
        prefix +
        "_path\n"
        "    set -l words (commandline -opc)\n"
        "    set -e words[1]\n"
        "    set -l path\n"
        "    set -l skip 0\n"
        "    for word in $words\n"
        "        if test $skip = 1\n"
        "            set skip 0\n"
        "            continue\n"
        "        end\n"
        "        switch $word\n"
        "            case --\n"
        "                break\n"
        "            case '-*'\n"
        "                if contains -- $word (" +
        prefix +
        "_value_options $path)\n"
        "                    set skip 1\n"
        "                end\n"
        "            case '*'\n"
        "                if contains -- $word (" +
        prefix +
        "_subcommands $path)\n"
        "                    set -a path $word\n"
        "                end\n"
        "        end\n"
        "    end\n"
        "    string join ' ' -- $path\n"
        "end\n"
        "\n"
        "# Whether the command line being completed is at the path given as arguments.\n"
        "function " +
        prefix +
        "_using_path\n"
        "    set -l path (" +
        prefix +
        "_path)\n"
        "    test \"$path\" = \"$argv\"\n"
        "end\n"
        "\n"
        "# The same, before any \"--\": after it every word is a positional, never a subcommand.\n"
        "function " +
        prefix +
        "_using_path_before_dashdash\n"
        "    contains -- -- (commandline -opc); and return 1\n"
        "    " +
        prefix +
        "_using_path $argv\n"
        "end\n";
    return out;
}

}  // namespace

// Levels are visited in the order levels() returns them. The helpers come first in the output,
// followed by the `complete` lines of each level.
std::string fish_script(const Command& root, std::string_view bin_name) {
    std::vector<Level> all = levels(root);
    std::string prefix = "__fish_" + identifier(bin_name, Level{}, "_");
    std::string name(bin_name);
    std::string out = helpers(prefix, all) + "\n";
    for (const Level& level : all) {
        std::string head =
            "complete -c " + name + " -n " + double_quoted(prefix + "_using_path" + path_words(level));
        // Set once any positional at this level is path-valued. It decides whether the final `-f`
        // line for the level is written.
        bool files = false;
        for (const Arg* arg : level.options) {
            std::string line = head;
            if (arg->short_name) {
                line += " -s " + std::string(1, *arg->short_name);
            }
            if (!arg->long_name.empty()) {
                line += " -l " + arg->long_name;
            }
            if (!arg->help.empty()) {
                line += " -d " + single_quoted(arg->help);
            }
            // Options that take no value get no value flags and stay plain switches.
            if (takes_value(*arg)) {
                line += value_flags(*arg);
            }
            out += line + "\n";
        }
        // Path positionals re-enable file completion with `-F`. Choice positionals offer their
        // values with `-a`. Positionals with neither hint add no line.
        for (const Arg* arg : level.positionals) {
            switch (value_hint(*arg)) {
                case ValueHint::path:
                    files = true;
                    out += head + " -F\n";
                    break;
                case ValueHint::choices:
                    out += head + " -f -a " + candidates(*arg) + "\n";
                    break;
                case ValueHint::none:
                    break;
            }
        }
        // Subcommands use the `--`-aware test, so they are not offered once `--` appears on the
        // line.
        const std::string subcommand_head =
            "complete -c " + name + " -n " +
            double_quoted(prefix + "_using_path_before_dashdash" + path_words(level));
        for (const Word& word : level.subcommands) {
            out += subcommand_head + " -f -a " + double_quoted(word.name) + " -d " +
                   single_quoted(word.about) + "\n";
        }
        // Without `-F` on any line of the level, this `-f` suppresses fish's default file
        // completion at this path.
        if (!files) {
            out += head + " -f\n";
        }
    }
    return out;
}

}  // namespace support::args::completion
