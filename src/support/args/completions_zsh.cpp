/*
 * Generates a zsh completion script made of one function per command level, named from the binary
 * name and the level's path. A level with subcommands also gets a `_commands` function listing
 * them through `_describe`, and any argument with choices gets a `_values` function. The root
 * function sets `_arguments_options`, which the nested level functions reuse. A level with
 * subcommands runs `_arguments` with a state action and then dispatches on the chosen subcommand
 * name to the child's function. The script's tail either runs the root function directly or
 * registers it with compdef.
 */
#include <support/args/completion_model.hpp>
#include <support/args/completion_shells.hpp>

namespace support::args::completion {

namespace {

// One `_arguments` function per level; a level with subcommands lists them
// with `_describe` and hands the rest of the line to the chosen one.

std::string shell_quoted(std::string_view text) { return "'" + replace_all(text, "'", "'\\''") + "'"; }

// The name is an underscore followed by identifier() over the binary name and path, with "__" as
// the separator.
std::string function_name(std::string_view bin_name, const Level& level) {
    return "_" + identifier(bin_name, level, "__");
}

// The function offering the possible values of `arg` at `level`.
std::string values_function_name(std::string_view bin_name, const Level& level, const Arg& arg) {
    // Treats the argument's id as one more path word, so the name is built the same way as a level
    // function's, followed by "_values".
    Level named{.path = level.path};
    named.path.push_back(arg.id);
    return function_name(bin_name, named) + "_values";
}

// Returns the action part of an `_arguments` spec or of a positional spec.
std::string value_action(std::string_view bin_name, const Level& level, const Arg& arg) {
    switch (value_hint(arg)) {
        case ValueHint::path:
            return "_files";
        case ValueHint::choices:
            return values_function_name(bin_name, level, arg);
        case ValueHint::none:
            break;
    }
    // A single space: show the message, offer nothing.
    return " ";
}

// One `_describe` entry: the name with its colons escaped, then the
// description; `_describe` takes a backslash as an escape in both.
std::string describe_item(std::string_view name, std::string_view description) {
    // A colon in the name must be escaped because `_describe` splits name from description at the
    // first unescaped colon. Without a description no colon is added at all, e.g. name `a:b` with
    // help `x` gives 'a\:b:x'.
    std::string item = backslash_escaped(name, "\\:");
    if (!description.empty()) {
        item += ":" + backslash_escaped(description, "\\");
    }
    return shell_quoted(item);
}

// The `$+functions` test skips the definition when a function of that name already exists. The
// optional guard text runs before the array is built. `"$@"` passes the caller's arguments on to
// `_describe`.
std::string describe_function(std::string_view name, std::string_view tag, std::string_view label,
                              const std::vector<std::string>& items, std::string_view guard = "") {
    std::string out = "(( $+functions[" + std::string(name) + "] )) ||\n" + std::string(name) + "() {\n";
    out += guard;
    out += "    local " + std::string(tag) + "; " + std::string(tag) + "=(\n";
    for (const std::string& item : items) {
        out += "        " + item + "\n";
    }
    out += "    )\n";
    out += "    _describe -t " + std::string(tag) + " " + shell_quoted(label) + " " + std::string(tag) +
           " \"$@\"\n";
    out += "}\n";
    return out;
}

std::string values_functions(std::string_view bin_name, const Level& level) {
    std::string out;
    // Options are scanned first and then positionals, and each pass keeps only arguments whose
    // hint is choices.
    for (const std::vector<const Arg*>* args : {&level.options, &level.positionals}) {
        for (const Arg* arg : *args) {
            if (value_hint(*arg) != ValueHint::choices) {
                continue;
            }
            std::vector<std::string> items;
            for (const PossibleValue& value : arg->possible_values) {
                items.push_back(describe_item(value.name, value.help));
            }
            out += describe_function(values_function_name(bin_name, level, *arg), "values", value_name(*arg),
                                     items) +
                   "\n";
        }
    }
    return out;
}

// The characters that the _arguments entry syntax itself would read.
std::string spec_text(std::string_view text) { return backslash_escaped(text, "\\[]:"); }

std::vector<std::string> option_specs(std::string_view bin_name, const Level& level) {
    std::vector<std::string> specs;
    for (const Arg* arg : level.options) {
        std::string exclusions;
        // A non-count option excludes its own spellings and those of every conflicting argument,
        // so none of them is offered again once it is given. A count option is marked `*` instead,
        // so it can be repeated.
        if (arg->kind != ValueKind::count) {
            std::vector<std::string> excluded = spellings(*arg);
            for (const Arg* other : conflicting(level, *arg)) {
                for (const std::string& spelling : spellings(*other)) {
                    excluded.push_back(spelling);
                }
            }
            for (const std::string& spelling : excluded) {
                exclusions += exclusions.empty() ? spelling : " " + spelling;
            }
            exclusions = "(" + exclusions + ")";
        } else {
            exclusions = "*";
        }
        for (const std::string& spelling : spellings(*arg)) {
            std::string spec = exclusions + spelling;
            if (takes_value(*arg)) {
                // In _arguments, `--opt=` accepts the value either after `=` or as the next word,
                // and `-o+` accepts it either attached or as the next word. For example,
                // `--sprint` with value name SPRINT and a path hint gives
                // `(...)--sprint=[help]:SPRINT:_files`.
                spec += spelling.starts_with("--") ? "=" : "+";
            }
            spec += "[" + spec_text(arg->help) + "]";
            if (takes_value(*arg)) {
                spec += ":" + spec_text(value_name(*arg)) + ":" + value_action(bin_name, level, *arg);
            }
            specs.push_back(shell_quoted(spec));
        }
    }
    return specs;
}

std::vector<std::string> positional_specs(std::string_view bin_name, const Level& level) {
    std::vector<std::string> specs;
    for (const Arg* arg : level.positionals) {
        std::string message = spec_text(arg->help.empty() ? value_name(*arg) : arg->help);
        // `*:` covers all remaining words, `:` a required word and `::` an optional one. The
        // message falls back to the value name when the argument has no help.
        std::string head = arg->takes_all ? "*:" : (arg->required ? ":" : "::");
        specs.push_back(shell_quoted(head + message + ":" + value_action(bin_name, level, *arg)));
    }
    return specs;
}

std::string arguments_call(const std::vector<std::string>& specs, bool with_ret) {
    // The lone `:` ends `_arguments`'s own options, so the specs after it are not read as options.
    std::string out = "    _arguments \"${_arguments_options[@]}\" : \\\n";
    for (const std::string& spec : specs) {
        out += "        " + spec + " \\\n";
    }
    // A leaf returns as soon as `_arguments` succeeds. A level with subcommands instead records
    // success in `ret` and goes on to the state dispatch.
    out += with_ret ? "        && ret=0\n" : "        && return 0\n";
    return out;
}

std::string level_function(std::string_view bin_name, const Level& level) {
    std::string name = function_name(bin_name, level);
    std::vector<std::string> specs = option_specs(bin_name, level);
    for (const std::string& spec : positional_specs(bin_name, level)) {
        specs.push_back(spec);
    }
    std::string out = name + "() {\n";
    // Only the root defines the array. Nested level functions run inside the root's call, so they
    // see the same local. `-S`, which stops option parsing at "--", is added only on zsh 5.2 or
    // later.
    if (level.path.empty()) {
        out +=
            "    local -a _arguments_options\n"
            "    if is-at-least 5.2; then\n"
            "        _arguments_options=(-s -S -C)\n"
            "    else\n"
            "        _arguments_options=(-s -C)\n"
            "    fi\n";
    }
    // A leaf with no specs just shows a message. Otherwise the leaf returns 1 when `_arguments`
    // did not succeed.
    if (level.subcommands.empty()) {
        if (specs.empty()) {
            out += "    _message 'no more arguments'\n";
        } else {
            out += arguments_call(specs, false);
            out += "    return 1\n";
        }
        return out + "}\n";
    }
    // The first word after the options is completed by the level's `_commands` function. `*::`
    // then sets state `subcommand` and narrows `words` to the remaining words, so the child's
    // `_arguments` sees the subcommand as its command word.
    specs.push_back(shell_quoted("(-): :" + name + "_commands"));
    specs.push_back(shell_quoted("(-)*:: :->subcommand"));
    out +=
        "    local curcontext=\"$curcontext\" state state_descr line ret=1\n"
        "    typeset -A opt_args\n";
    out += arguments_call(specs, true);
    // `${curcontext%:*:*}` strips the last two fields of the context. They are replaced by the
    // joined level name, "-command-" and the chosen subcommand.
    out +=
        "    case $state in\n"
        "        (subcommand)\n"
        "            curcontext=\"${curcontext%:*:*}:" +
        joined(bin_name, level, "-") +
        "-command-$line[1]:\"\n"
        "            case $line[1] in\n";
    // One case per subcommand name, each calling the function of the child level built from the
    // extended path.
    for (const Word& word : level.subcommands) {
        Level child{.path = level.path};
        child.path.push_back(word.name);
        out += "                (" + word.name + ")\n";
        out += "                    " + function_name(bin_name, child) + " && ret=0\n";
        out += "                    ;;\n";
    }
    out +=
        "            esac\n"
        "            ;;\n"
        "    esac\n"
        "    return ret\n"
        "}\n";
    return out;
}

std::string commands_function(std::string_view bin_name, const Level& level) {
    std::vector<std::string> items;
    for (const Word& word : level.subcommands) {
        items.push_back(describe_item(word.name, word.about));
    }
    // `_arguments -S` skips a "--" and would offer the subcommands after it,
    // where every word is a positional.
    const std::string guard =
        "    if (( ${${words[1,CURRENT-1]}[(I)--]} )); then\n"
        "        return 1\n"
        "    fi\n";
    return describe_function(function_name(bin_name, level) + "_commands", "commands",
                             joined(bin_name, level, " ") + " commands", items, guard);
}

}  // namespace

// All level functions are written first, followed by the `_commands` and `_values` helpers.
// `#compdef` lets compinit autoload the file under the root function's name. In that case
// `$funcstack[1]` is the root function, which is called directly; otherwise the file was sourced,
// and compdef binds the function to the binary.
std::string zsh_script(const Command& root, std::string_view bin_name) {
    std::vector<Level> all = levels(root);
    std::string root_function = function_name(bin_name, Level{});
    std::string out = "#compdef " + std::string(bin_name) + "\n\nautoload -U is-at-least\n\n";
    for (const Level& level : all) {
        out += level_function(bin_name, level) + "\n";
    }
    for (const Level& level : all) {
        if (!level.subcommands.empty()) {
            out += commands_function(bin_name, level) + "\n";
        }
        out += values_functions(bin_name, level);
    }
    out += "if [ \"$funcstack[1]\" = \"" + root_function + "\" ]; then\n";
    out += "    " + root_function + " \"$@\"\n";
    out += "else\n";
    out += "    compdef " + root_function + " " + std::string(bin_name) + "\n";
    out += "fi\n";
    return out;
}

}  // namespace support::args::completion
