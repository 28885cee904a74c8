/*
 * Builds a PowerShell script that registers a native argument completer for the binary. Two
 * hashtables are keyed by the binary name and subcommand path joined with ';': the subcommands of
 * each level and the options taking a value. At run time the completer rebuilds that key while
 * walking the command elements, then runs one of two case-sensitive switches. The first, keyed by
 * "path;option", covers when the word under the cursor is an option's value. The second, keyed by
 * path, covers everything else. The results are filtered by the typed prefix and sorted.
 */
#include <support/args/completion_model.hpp>
#include <support/args/completion_shells.hpp>

namespace support::args::completion {

namespace {

// The completer walks the command elements before the cursor along the
// subcommand table, skipping option values, then offers the candidates of the
// level reached. PowerShell falls back to path completion when nothing is
// offered, which serves the path-valued arguments.

std::string array(const std::vector<std::string>& items) {
    // Produces a literal such as @('a', 'b'). An empty list gives @(), so every level still gets a
    // table entry.
    return "@(" + apostrophe_quoted_list(items, ", ") + ")";
}

// Writes one constructor line. The completion text and the list text are the same string, and the
// type name is pasted in as the enum member.
std::string result(std::string_view indent, std::string_view text, std::string_view type,
                   std::string_view tip) {
    // A completion result refuses an empty tool tip.
    std::string shown = apostrophe_quoted(tip.empty() ? text : tip);
    return std::string(indent) + "[CompletionResult]::new(" + apostrophe_quoted(text) + ", " +
           apostrophe_quoted(text) + ", [CompletionResultType]::" + std::string(type) + ", " + shown + ")\n";
}

// One entry per level, keyed exactly as the walker builds `$command` at run time. That lets
// `$subcommands[$command]` and `$valueOptions[$command]` find the level reached.
std::string table(std::string_view name, std::string_view bin_name, const std::vector<Level>& levels,
                  const auto& items_of) {
    std::string out = "    $" + std::string(name) + " = @{\n";
    for (const Level& level : levels) {
        out += "        " + apostrophe_quoted(joined(bin_name, level, ";")) + " = " + array(items_of(level)) +
               "\n";
    }
    return out + "    }\n";
}

std::string level_branch(std::string_view bin_name, const Level& level) {
    const std::string indent = "                ";
    // After "--" every word is a positional: no option or subcommand can follow.
    const std::string guarded = indent + "    ";
    // Each spelling of an option, short and long, becomes its own result with the same tooltip.
    std::string options;
    for (const Arg* arg : level.options) {
        for (const std::string& spelling : spellings(*arg)) {
            options += result(guarded, spelling, "ParameterName", arg->help);
        }
    }
    // Positional values are left outside the `$dashdash` guard, because after "--" they are still
    // valid.
    std::string positionals;
    for (const Arg* arg : level.positionals) {
        for (const PossibleValue& value : arg->possible_values) {
            positionals += result(indent, value.name, "ParameterValue", value.help);
        }
    }
    std::string subcommands;
    for (const Word& word : level.subcommands) {
        subcommands += result(guarded, word.name, "ParameterValue", word.about);
    }
    // Only non-empty text is wrapped, so levels without options or subcommands get no empty `if`
    // block.
    const auto before_dashdash = [&](const std::string& part) {
        return part.empty() ? part : indent + "if (-not $dashdash) {\n" + part + indent + "}\n";
    };
    // The trailing `break` leaves the switch once this level's case has produced its results.
    return "            " + apostrophe_quoted(joined(bin_name, level, ";")) + " {\n" +
           before_dashdash(options) + positionals + before_dashdash(subcommands) + indent +
           "break\n            }\n";
}

// Only options that take a value and have a choices hint get a case, keyed like 'bin;sub;--opt'.
// For any other value option the switch yields nothing.
std::string value_branches(std::string_view bin_name, const std::vector<Level>& levels) {
    const std::string indent = "                ";
    std::string out;
    for (const Level& level : levels) {
        for (const Arg* arg : level.options) {
            // Skips options without a value, and value options whose hint is not choices.
            if (!takes_value(*arg) || value_hint(*arg) != ValueHint::choices) {
                continue;
            }
            for (const std::string& spelling : spellings(*arg)) {
                out += "            " + apostrophe_quoted(joined(bin_name, level, ";") + ";" + spelling) +
                       " {\n";
                for (const PossibleValue& value : arg->possible_values) {
                    out += result(indent, value.name, "ParameterValue", value.help);
                }
                out += indent + "break\n            }\n";
            }
        }
    }
    return out;
}

}  // namespace

std::string powershell_script(const Command& root, std::string_view bin_name) {
    std::vector<Level> all = levels(root);
    std::string out;
    out +=
        "using namespace System.Management.Automation\n"
        "using namespace System.Management.Automation.Language\n"
        "\n"
        "Register-ArgumentCompleter -Native -CommandName " +
        apostrophe_quoted(bin_name) +
        " -ScriptBlock {\n"
        "    param($wordToComplete, $commandAst, $cursorPosition)\n"
        "\n";
    out += table("subcommands", bin_name, all, [](const Level& level) {
        std::vector<std::string> names;
        for (const Word& word : level.subcommands) {
            names.push_back(word.name);
        }
        return names;
    });
    out += table("valueOptions", bin_name, all,
                 [](const Level& level) { return value_option_spellings(level); });
    // Indexing from 1 skips the command name. A string constant is read through its unquoted
    // Value, and any other element through its raw text. After an element is recorded as a value
    // option, the next element is consumed as its value and clears it. So if the loop ends with
    // `$valueOption` still set, the cursor word is that option's value. Matching with -ccontains
    // is case-sensitive. A subcommand is appended to `$command` only when it belongs to the level
    // reached so far.
    out +=
        "\n"
        "    $command = " +
        apostrophe_quoted(bin_name) +
        "\n"
        "    $valueOption = $null\n"
        "    $dashdash = $false\n"
        "    $commandElements = $commandAst.CommandElements\n"
        "    for ($i = 1; $i -lt $commandElements.Count; $i++) {\n"
        "        $element = $commandElements[$i]\n"
        "        # The element under the cursor is the word being completed.\n"
        "        if ($element.Extent.EndOffset -ge $cursorPosition) {\n"
        "            break\n"
        "        }\n"
        "        if ($element -is [StringConstantExpressionAst]) {\n"
        "            $text = $element.Value\n"
        "        } else {\n"
        "            $text = $element.Extent.Text\n"
        "        }\n"
        "        if ($null -ne $valueOption) {\n"
        "            $valueOption = $null\n"
        "            continue\n"
        "        }\n"
        "        if ($text -eq '--') {\n"
        "            $dashdash = $true\n"
        "            break\n"
        "        }\n"
        "        if ($text.StartsWith('-')) {\n"
        "            if ($valueOptions[$command] -ccontains $text) {\n"
        "                $valueOption = $text\n"
        "            }\n"
        "            continue\n"
        "        }\n"
        "        if ($subcommands[$command] -ccontains $text) {\n"
        "            $command = \"$command;$text\"\n"
        "        }\n"
        "    }\n"
        "\n"
        "    if ($null -ne $valueOption) {\n"
        "        $completions = @(switch -CaseSensitive (\"$command;$valueOption\") {\n";
    // Cases are spliced into the value switch, which is keyed by "$command;$valueOption".
    out += value_branches(bin_name, all);
    out +=
        "        })\n"
        "    } else {\n"
        "        $completions = @(switch -CaseSensitive ($command) {\n";
    // Level cases are spliced into the second switch, which is keyed by `$command` alone.
    for (const Level& level : all) {
        out += level_branch(bin_name, level);
    }
    // `-like` with a trailing `*` keeps the results that start with the typed word; an empty word
    // keeps all of them.
    out +=
        "        })\n"
        "    }\n"
        "\n"
        "    $completions.Where{ $_.CompletionText -like \"$wordToComplete*\" } |\n"
        "        Sort-Object -Property ListItemText\n"
        "}\n";
    return out;
}

}  // namespace support::args::completion
