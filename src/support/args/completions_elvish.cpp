/*
 * Builds an Elvish argument completer for bin_name from maps keyed by the program name and
 * subcommand path joined with ';'. Generation writes the subcommand names, value-taking option
 * spellings, choice values and path options of each level, then one closure per level that emits
 * its candidates. At completion time the script walks the earlier words along the subcommand map
 * to find the level key and any pending value option, then either runs that level's closure or
 * offers the option's values or file names. The runtime keys are built from the typed words, so
 * they match only because `joined` here uses the raw, unsanitized names.
 */
#include <algorithm>
#include <support/args/completion_model.hpp>
#include <support/args/completion_shells.hpp>

namespace support::args::completion {

namespace {

// The completer walks the words before the cursor along the subcommand map,
// skipping option values, then offers the candidates of the level reached.

std::string list(const std::vector<std::string>& items) {
    // Each item apostrophe-quoted inside an Elvish list; no items give "[]".
    return "[" + apostrophe_quoted_list(items, " ") + "]";
}

std::vector<std::string> names(const Level& level) {
    std::vector<std::string> out;
    for (const Word& word : level.subcommands) {
        out.push_back(word.name);
    }
    return out;
}

std::string key(std::string_view bin_name, const Level& level) {
    return apostrophe_quoted(joined(bin_name, level, ";"));
}

// Matches the key the script builds at run time as $command';'$valopt, such as 'ov;issue;--state'.
std::string option_key(std::string_view bin_name, const Level& level, std::string_view spelling) {
    return apostrophe_quoted(joined(bin_name, level, ";") + ";" + std::string(spelling));
}

// An empty description falls back to the text, so the display column always shows something.
std::string candidate(std::string_view indent, std::string_view text, std::string_view description) {
    return std::string(indent) + "cand " + apostrophe_quoted(text) + " " +
           apostrophe_quoted(description.empty() ? text : description) + "\n";
}

// The widest word a candidate shows, so that descriptions line up.
std::size_t widest(const std::vector<Level>& levels) {
    std::size_t width = 0;
    for (const Level& level : levels) {
        for (const Arg* arg : level.options) {
            for (const std::string& spelling : spellings(*arg)) {
                width = std::max(width, spelling.size());
            }
        }
        for (const Arg* arg : level.positionals) {
            for (const PossibleValue& value : arg->possible_values) {
                width = std::max(width, value.name.size());
            }
        }
        for (const Word& word : level.subcommands) {
            width = std::max(width, word.name.size());
        }
    }
    return width;
}

// For each value-taking option, every spelling is listed: path options as raw keys in
// path-options, choice options as a map entry to [name description] pairs, such as
// &'ov;--shell'=[['bash' 'bash'] ['zsh' 'zsh']].
std::string value_tables(std::string_view bin_name, const std::vector<Level>& levels) {
    std::string values = "    var values = [\n";
    std::vector<std::string> paths;
    for (const Level& level : levels) {
        for (const Arg* arg : level.options) {
            if (!takes_value(*arg)) {
                continue;
            }
            for (const std::string& spelling : spellings(*arg)) {
                if (value_hint(*arg) == ValueHint::path) {
                    paths.push_back(joined(bin_name, level, ";") + ";" + spelling);
                }
                if (value_hint(*arg) != ValueHint::choices) {
                    continue;
                }
                values += "        &" + option_key(bin_name, level, spelling) + "=[";
                for (const PossibleValue& value : arg->possible_values) {
                    // A trailing '[' marks the first pair of this entry, which gets no leading
                    // space.
                    values += values.back() == '[' ? "[" : " [";
                    values += apostrophe_quoted(value.name) + " " +
                              apostrophe_quoted(value.help.empty() ? value.name : value.help) + "]";
                }
                values += "]\n";
            }
        }
    }
    values += "    ]\n";
    return values + "    var path-options = " + list(paths) + "\n";
}

// Each level becomes a map entry holding a closure. Positional candidates are offered whatever
// number of positional words precede, since this completer does not count positionals.
std::string level_candidates(std::string_view bin_name, const Level& level) {
    const std::string_view indent = "            ";
    // After "--" every word is a positional: no option or subcommand can follow.
    const std::string_view guarded = "                ";
    std::string options;
    for (const Arg* arg : level.options) {
        for (const std::string& spelling : spellings(*arg)) {
            options += candidate(guarded, spelling, arg->help);
        }
    }
    std::string positionals;
    for (const Arg* arg : level.positionals) {
        if (value_hint(*arg) == ValueHint::path) {
            positionals += std::string(indent) + "edit:complete-filename $current\n";
        }
        for (const PossibleValue& value : arg->possible_values) {
            positionals += candidate(indent, value.name, value.help);
        }
    }
    std::string subcommands;
    for (const Word& word : level.subcommands) {
        subcommands += candidate(guarded, word.name, word.about);
    }
    // An empty part stays empty, so no empty guard block is written.
    const auto before_dashdash = [&](const std::string& part) {
        return part.empty()
                   ? part
                   : std::string(indent) + "if (not $dashdash) {\n" + part + std::string(indent) + "}\n";
    };
    return "        &" + key(bin_name, level) + "= {\n" + before_dashdash(options) + positionals +
           before_dashdash(subcommands) + "        }\n";
}

}  // namespace

std::string elvish_script(const Command& root, std::string_view bin_name) {
    std::vector<Level> all = levels(root);
    // The extra 2 leaves at least two spaces between the widest word and its description.
    std::string width = std::to_string(widest(all) + 2);
    std::string out;
    out +=
        "use builtin\n"
        "use str\n"
        "\n"
        "set edit:completion:arg-completer[" +
        std::string(bin_name) +
        "] = {|@words|\n"
        "    fn cand {|text desc|\n"
        "        var pad = (str:join '' [(builtin:repeat (- " +
        width +
        " (wcswidth $text)) ' ')])\n"
        "        edit:complex-candidate $text &display=$text$pad$desc\n"
        "    }\n"
        "    var subcommands = [\n";
    for (const Level& level : all) {
        out += "        &" + key(bin_name, level) + "=" + list(names(level)) + "\n";
    }
    out +=
        "    ]\n"
        "    var value-options = [\n";
    for (const Level& level : all) {
        out += "        &" + key(bin_name, level) + "=" + list(value_option_spellings(level)) + "\n";
    }
    out += "    ]\n";
    out += value_tables(bin_name, all);
    // The loop skips the program name and the word under the cursor. A word after a value option
    // is consumed as its value, and after "--" words are ignored. A word like "--file=x" is not in
    // value-options, so it arms nothing and its value is not skipped twice. A word that is no
    // subcommand of the current level is passed over.
    out +=
        "    var command = " + apostrophe_quoted(std::string(bin_name)) +
        "\n"
        "    var valopt = ''\n"
        "    var dashdash = $false\n"
        "    for word $words[1..-1] {\n"
        "        if (not-eq $valopt '') {\n"
        "            set valopt = ''\n"
        "        } elif $dashdash {\n"
        "        } elif (eq $word '--') {\n"
        "            set dashdash = $true\n"
        "        } elif (str:has-prefix $word '-') {\n"
        "            if (has-value $value-options[$command] $word) {\n"
        "                set valopt = $word\n"
        "            }\n"
        "        } elif (has-value $subcommands[$command] $word) {\n"
        "            set command = $command';'$word\n"
        "        }\n"
        "    }\n"
        "    var current = $words[-1]\n"
        "    var prefix = ''\n"
        "    if (and (eq $valopt '') (not $dashdash) (str:has-prefix $current '--') (str:contains $current "
        "'=')) {\n"
        "        var at = (str:index $current '=')\n"
        "        set valopt = $current[0..$at]\n"
        "        set prefix = $current[0..(+ $at 1)]\n"
        "    }\n"
        "    var completions = [\n";
    for (const Level& level : all) {
        out += level_candidates(bin_name, level);
    }
    // With no pending option the level's closure runs; otherwise choice values are offered with
    // the "--opt=" prefix kept, and file names only when no prefix was split off.
    out +=
        "    ]\n"
        "    if (eq $valopt '') {\n"
        "        $completions[$command]\n"
        "    } else {\n"
        "        var option = $command';'$valopt\n"
        "        if (has-key $values $option) {\n"
        "            for value $values[$option] {\n"
        "                cand $prefix$value[0] $value[1]\n"
        "            }\n"
        "        } elif (and (has-value $path-options $option) (eq $prefix '')) {\n"
        "            edit:complete-filename $current\n"
        "        }\n"
        "    }\n"
        "}\n";
    return out;
}

}  // namespace support::args::completion
