/*
 * Builds one bash completion function and the `complete` line that registers it for bin_name. The
 * function body is assembled in a fixed order: `walk` finds the level state `cmd`, the positional
 * count `npos`, a pending value option `valopt` and whether "--" was seen; `value_of_option`
 * answers when the cursor is on an option value; `level_tables` loads the reached level's options,
 * subcommands and slot count; the tail offers options, subcommand names, positional values or
 * options again. Every level is named by `state_name`, and case patterns match "state,word"
 * strings, so all parts must name levels the same way.
 */
#include <support/args/completion_model.hpp>
#include <support/args/completion_shells.hpp>

namespace support::args::completion {

namespace {

// The bash function walks the words before the cursor to find the level,
// skipping option values and counting positionals, then completes the word
// under the cursor from that level's table.

std::string state_name(std::string_view bin_name, const Level& level) {
    // For bin "ov" and path issue set-state this gives "ov__issue__set_state", which also serves,
    // after a leading '_', as the function name.
    return identifier(bin_name, level, "__");
}

// Inside double quotes bash still treats these four characters specially, so each is backslashed:
// a"b becomes "a\"b".
std::string bash_quoted(std::string_view text) { return "\"" + backslash_escaped(text, "\"\\$`") + "\""; }

// Every spelling of every visible option, space separated, as the word list for compgen -W.
std::string option_words(const Level& level) {
    std::string out;
    for (const Arg* arg : level.options) {
        for (const std::string& spelling : spellings(*arg)) {
            out += out.empty() ? spelling : " " + spelling;
        }
    }
    return out;
}

// `COMPREPLY` from the words of the shell word `words`, with the prefix that
// the word under the cursor lost to splitting.
std::string words_reply(std::string_view indent, std::string_view words) {
    // `words` goes in unquoted, so callers pass a quoted shell word. -P adds ${prefix}, which
    // holds "--opt=" or "=" when a value follows an equals sign, so each reply replaces the whole
    // word under the cursor.
    return std::string(indent) + "COMPREPLY=( $(compgen -P \"${prefix}\" -W " + std::string(words) +
           " -- \"${cur}\") )\n";
}

// `COMPREPLY` of file names. After "--opt=" readline's own file name completion
// (the `default` option) does better, so nothing is offered there.
std::string files_reply(std::string_view indent) {
    // A newline IFS keeps file names with spaces whole when the compgen output is split; compopt's
    // errors are discarded where it is unavailable.
    std::string i(indent);
    return i + "if [[ -z ${prefix} ]]; then\n" +           //
           i + "    local IFS=$'\\n'\n" +                  //
           i + "    compopt -o filenames 2>/dev/null\n" +  //
           i + "    COMPREPLY=( $(compgen -f -- \"${cur}\") )\n" + i + "fi\n";
}

std::string value_reply(std::string_view indent, const Arg& arg) {
    switch (value_hint(arg)) {
        case ValueHint::path:
            return files_reply(indent);
        case ValueHint::choices:
            return words_reply(indent, bash_quoted(value_names(arg, " ")));
        case ValueHint::none:
            break;
    }
    return std::string(indent) + ":\n";
}

// Each pattern is quoted so glob characters in spellings match literally, and '|' joins them as
// alternatives of one case branch.
std::string pattern_list(const std::vector<std::string>& patterns) {
    std::string out;
    for (const std::string& pattern : patterns) {
        out += out.empty() ? bash_quoted(pattern) : "|" + bash_quoted(pattern);
    }
    return out;
}

// Each level with value-taking options adds one branch of "state,spelling" patterns that sets
// valopt, so the loop skips the next word as that option's value.
std::string walk(std::string_view bin_name, const std::vector<Level>& levels) {
    std::string value_options;
    for (const Level& level : levels) {
        std::vector<std::string> patterns;
        for (const std::string& spelling : value_option_spellings(level)) {
            patterns.push_back(state_name(bin_name, level) + "," + spelling);
        }
        if (!patterns.empty()) {
            value_options += "                    " + pattern_list(patterns) + ")\n";
            value_options += "                        valopt=\"${w}\"\n";
            value_options += "                        ;;\n";
        }
    }
    std::string out;
    // The loop covers COMP_WORDS[1] up to the word before the cursor. A lone "=" keeps valopt set,
    // so the value after it is skipped too. Only -?* counts as an option, so a bare "-" falls
    // through and is counted as a positional.
    out +=
        "    for (( i = 1; i < COMP_CWORD; i++ )); do\n"
        "        w=\"${COMP_WORDS[i]}\"\n"
        "        if [[ -n ${valopt} ]]; then\n"
        "            # \"--opt=value\" arrives as three words.\n"
        "            if [[ ${w} != \"=\" ]]; then\n"
        "                valopt=\"\"\n"
        "            fi\n"
        "            continue\n"
        "        fi\n"
        "        if (( dashdash )); then\n"
        "            npos=$(( npos + 1 ))\n"
        "            continue\n"
        "        fi\n"
        "        case \"${w}\" in\n"
        "            --)\n"
        "                dashdash=1\n"
        "                continue\n"
        "                ;;\n"
        "            -?*)\n";
    // Without any value option in the tree the inner case is left out and every option word is
    // simply skipped.
    if (!value_options.empty()) {
        out += "                case \"${cmd},${w}\" in\n" + value_options + "                esac\n";
    }
    out +=
        "                continue\n"
        "                ;;\n"
        "        esac\n"
        "        case \"${cmd},${w}\" in\n";
    // Each subcommand word becomes a branch moving cmd to the child's state and resetting npos,
    // because positionals are counted per level; "ov,issue" sets cmd to "ov__issue". A word
    // matching no branch counts as a positional.
    for (const Level& level : levels) {
        for (const Word& word : level.subcommands) {
            // Only the path is needed, so that state_name can name the child level.
            Level child{.path = level.path};
            child.path.push_back(word.name);
            out += "            " + bash_quoted(state_name(bin_name, level) + "," + word.name) + ")\n";
            out += "                cmd=\"" + state_name(bin_name, child) + "\"\n";
            out += "                npos=0\n";
            out += "                ;;\n";
        }
    }
    out +=
        "            *)\n"
        "                npos=$(( npos + 1 ))\n"
        "                ;;\n"
        "        esac\n"
        "    done\n";
    return out;
}

// The first test handles "--opt=part" arriving as one word, splitting it into valopt "--opt",
// prefix "--opt=" and cur "part"; the second handles a cur that is just "=". Options without a
// hint get no branch, so COMPREPLY stays empty and the bashdefault and default registration
// options take over.
std::string value_of_option(std::string_view bin_name, const std::vector<Level>& levels) {
    std::string out;
    out +=
        "    if [[ -z ${valopt} && ${dashdash} == 0 && ${cur} == --?*=* ]]; then\n"
        "        valopt=\"${cur%%=*}\"\n"
        "        prefix=\"${valopt}=\"\n"
        "        cur=\"${cur#*=}\"\n"
        "    elif [[ -n ${valopt} && ${cur} == \"=\" ]]; then\n"
        "        prefix=\"=\"\n"
        "        cur=\"\"\n"
        "    fi\n"
        "    if [[ -n ${valopt} ]]; then\n"
        "        case \"${cmd},${valopt}\" in\n";
    for (const Level& level : levels) {
        for (const Arg* arg : level.options) {
            if (!takes_value(*arg) || value_hint(*arg) == ValueHint::none) {
                continue;
            }
            std::vector<std::string> patterns;
            for (const std::string& spelling : spellings(*arg)) {
                patterns.push_back(state_name(bin_name, level) + "," + spelling);
            }
            out += "            " + pattern_list(patterns) + ")\n";
            out += value_reply("                ", *arg);
            out += "                ;;\n";
        }
    }
    out +=
        "        esac\n"
        "        return 0\n"
        "    fi\n";
    return out;
}

// slots is the number of positionals, or -1 when one takes all remaining words, which switches off
// the final options-only rule. With two bounded positionals slots is 2.
std::string level_tables(std::string_view bin_name, const std::vector<Level>& levels) {
    std::string out = "    case \"${cmd}\" in\n";
    for (const Level& level : levels) {
        out += "        " + bash_quoted(state_name(bin_name, level)) + ")\n";
        out += "            opts=" + bash_quoted(option_words(level)) + "\n";
        if (!level.subcommands.empty()) {
            out += "            subcommands=" + bash_quoted(subcommand_names(level, " ")) + "\n";
        }
        // Levels without subcommands keep the empty value set at the start of the function.
        std::string slots = positionals_bounded(level) ? std::to_string(level.positionals.size()) : "-1";
        out += "            slots=" + slots + "\n";
        out += "            ;;\n";
    }
    out += "    esac\n";
    return out;
}

// npos counts the positional words already seen at this level, so slot i matches npos == i; a
// takes_all slot matches every npos from i on. Levels without a hinted positional get no branch,
// and with none at all the whole case is dropped.
std::string positional_values(std::string_view bin_name, const std::vector<Level>& levels) {
    std::string out;
    for (const Level& level : levels) {
        std::string branches;
        for (std::size_t i = 0; i < level.positionals.size(); ++i) {
            const Arg& arg = *level.positionals[i];
            if (value_hint(arg) == ValueHint::none) {
                continue;
            }
            std::string test = arg.takes_all ? "npos >= " : "npos == ";
            branches += "            if (( " + test + std::to_string(i) + " )); then\n";
            branches += value_reply("                ", arg);
            branches += "                return 0\n";
            branches += "            fi\n";
        }
        if (!branches.empty()) {
            out +=
                "        " + bash_quoted(state_name(bin_name, level)) + ")\n" + branches + "            ;;\n";
        }
    }
    if (out.empty()) {
        return "";
    }
    return "    case \"${cmd}\" in\n" + out + "    esac\n";
}

}  // namespace

// The locals are reset on each call, so no state carries over from an earlier completion.
std::string bash_script(const Command& root, std::string_view bin_name) {
    std::vector<Level> all = levels(root);
    std::string function = "_" + identifier(bin_name, Level{}, "__");
    std::string out;
    out += function + "() {\n";
    out +=
        "    local i w cur cmd npos valopt dashdash prefix opts subcommands slots\n"
        "    COMPREPLY=()\n"
        "    cur=\"${COMP_WORDS[COMP_CWORD]}\"\n"
        "    cmd=" +
        bash_quoted(state_name(bin_name, Level{})) +
        "\n"
        "    npos=0\n"
        "    valopt=\"\"\n"
        "    dashdash=0\n"
        "    prefix=\"\"\n"
        "    opts=\"\"\n"
        "    subcommands=\"\"\n"
        "    slots=0\n"
        "\n";
    out += walk(bin_name, all);
    out += "\n";
    out += value_of_option(bin_name, all);
    out += "\n";
    out += level_tables(bin_name, all);
    // After "--" a dash word is a positional, so options are offered only before it.
    out += "    if [[ ${dashdash} == 0 && ${cur} == -* ]]; then\n";
    out += words_reply("        ", "\"${opts}\"");
    out +=
        "        return 0\n"
        "    fi\n"
        "    # After \"--\" every word is a positional: no subcommand can follow.\n"
        "    if [[ -n ${subcommands} && ${dashdash} == 0 ]]; then\n";
    // At a level with subcommands a word without a dash gets only subcommand names, and the
    // positional branches below are never reached.
    out += words_reply("        ", "\"${subcommands}\"");
    out +=
        "        return 0\n"
        "    fi\n";
    out += positional_values(bin_name, all);
    out +=
        "    # Only options can follow once every positional has its word.\n"
        "    if (( slots >= 0 && npos >= slots && dashdash == 0 )); then\n";
    out += words_reply("        ", "\"${opts}\"");
    out +=
        "    fi\n"
        "    return 0\n"
        "}\n"
        "\n";
    std::string name(bin_name);
    // -o nosort keeps replies in generated order and exists only from bash 4.4, so older versions
    // register without it rather than failing.
    out +=
        "if [[ \"${BASH_VERSINFO[0]}\" -eq 4 && \"${BASH_VERSINFO[1]}\" -ge 4 || \"${BASH_VERSINFO[0]}\" -gt "
        "4 ]]; "
        "then\n";
    out += "    complete -F " + function + " -o nosort -o bashdefault -o default " + name + "\n";
    out += "else\n";
    out += "    complete -F " + function + " -o bashdefault -o default " + name + "\n";
    out += "fi\n";
    return out;
}

}  // namespace support::args::completion
