#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <support/harness.hpp>
#include <support/shells.hpp>

namespace test_support::shells {

namespace fs = std::filesystem;

namespace {

constexpr const char* k_end = "--end--";
constexpr std::chrono::milliseconds k_timeout{60000};

std::string posix_quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

std::string fish_quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\\' || c == '\'') {
            out += '\\';
        }
        out += c;
    }
    return out + "'";
}

std::string elvish_quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("''") : std::string(1, c);
    }
    return out + "'";
}

// Split the driver's result file into the candidate lists between end markers.
std::vector<std::vector<std::string>> read_results(const fs::path& path) {
    std::vector<std::vector<std::string>> lines;
    std::ifstream in(path);
    std::vector<std::string> current;
    std::string line;
    while (std::getline(in, line)) {
        if (line == k_end) {
            lines.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(line);
        }
    }
    return lines;
}

// One run of a driver: its directory (script, driver, results) and the shell's outcome.
struct Driven {
    TempDir dir;
    fs::path program;
    fs::path script;
    RunResult result;
};

Offered finish(const Driven& driven, std::size_t expected_lines) {
    Offered offered;
    offered.lines = read_results(driven.dir / "out");
    offered.displays = read_results(driven.dir / "out.display");
    offered.diagnostics = "exit " + std::to_string(driven.result.exit_code) + "\nstdout:\n" +
                          driven.result.out + "\nstderr:\n" + driven.result.err;
    offered.ok = driven.result.exit_code == 0 && offered.lines.size() == expected_lines;
    std::error_code error;
    for (const char* name : {"load_errors", "out.load_errors"}) {
        if (fs::exists(driven.dir / name, error)) {
            offered.load_errors = read_file(driven.dir / name);
        }
    }
    return offered;
}

Offered missing(const std::string& shell) {
    return Offered{.ok = false, .diagnostics = shell + " is not on PATH"};
}

std::optional<fs::path> find_program(const std::string& shell);

// The directory of a run with `script` written into it, or std::nullopt when
// the shell is not installed.
std::optional<Driven> prepare(const std::string& shell, const std::string& script) {
    auto program = find_program(shell);
    if (!program) {
        return std::nullopt;
    }
    Driven driven{.dir = TempDir(), .program = *program, .script = {}, .result = {}};
    driven.script = driven.dir / ("script." + shell);
    write_file(driven.script, script);
    return driven;
}

std::optional<fs::path> find_program(const std::string& shell) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::error_code error;
        fs::path candidate = fs::path(dir) / shell;
        if (!dir.empty() && fs::is_regular_file(candidate, error)) {
            return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> find(const std::string& shell) { return find_program(shell); }

Offered bash_complete(const std::string& script, const std::string& bin_name,
                      const std::vector<std::vector<std::string>>& word_lists, const fs::path& cwd) {
    auto prepared = prepare("bash", script);
    if (!prepared) {
        return missing("bash");
    }
    Driven& driven = *prepared;
    std::string driver = "source " + posix_quoted(driven.script.string()) + " 2> " +
                         posix_quoted((driven.dir / "load_errors").string()) + " || exit 3\n";
    driver += "spec=$(complete -p " + posix_quoted(bin_name) + ") || exit 4\n";
    driver += "fn=${spec#*-F }\nfn=${fn%% *}\n";
    driver += "out=" + posix_quoted((driven.dir / "out").string()) + "\n";
    driver +=
        "drive() {\n"
        "    COMP_WORDS=(\"$@\")\n"
        "    COMP_CWORD=$(( $# - 1 ))\n"
        "    COMP_LINE=\"$*\"\n"
        "    COMP_POINT=${#COMP_LINE}\n"
        "    COMPREPLY=()\n"
        "    \"${fn}\" \"$1\" \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"\n"
        "    if (( ${#COMPREPLY[@]} )); then printf '%s\\n' \"${COMPREPLY[@]}\" >> \"${out}\"; fi\n"
        "    printf '%s\\n' '" +
        std::string(k_end) +
        "' >> \"${out}\"\n"
        "}\n";
    for (const auto& words : word_lists) {
        driver += "drive";
        for (const std::string& word : words) {
            driver += " " + posix_quoted(word);
        }
        driver += "\n";
    }
    write_file(driven.dir / "driver.bash", driver);
    driven.result =
        run_process(driven.program, {"--norc", "--noprofile", (driven.dir / "driver.bash").string()},
                    {.cwd = cwd, .timeout = k_timeout});
    return finish(driven, word_lists.size());
}

Offered fish_complete(const std::string& script, const std::vector<std::string>& command_lines,
                      const fs::path& cwd) {
    auto prepared = prepare("fish", script);
    if (!prepared) {
        return missing("fish");
    }
    Driven& driven = *prepared;
    std::string out = fish_quoted((driven.dir / "out").string());
    std::string driver = "source " + fish_quoted(driven.script.string()) + " 2> " +
                         fish_quoted((driven.dir / "load_errors").string()) + "; or exit 3\n";
    for (const std::string& line : command_lines) {
        driver += "complete -C " + fish_quoted(line) + " >> " + out + "\n";
        driver += "echo '" + std::string(k_end) + "' >> " + out + "\n";
    }
    write_file(driven.dir / "driver.fish", driver);
    driven.result = run_process(driven.program, {"--no-config", (driven.dir / "driver.fish").string()},
                                {.cwd = cwd, .timeout = k_timeout});
    return finish(driven, command_lines.size());
}

Offered zsh_complete(const std::string& script, const std::vector<std::string>& command_lines,
                     const fs::path& cwd) {
    auto prepared = prepare("zsh", script);
    if (!prepared) {
        return missing("zsh");
    }
    Driven& driven = *prepared;
    std::string driver = "zmodload zsh/zpty || exit 3\n";
    driver += "out=" + posix_quoted((driven.dir / "out").string()) + "\n";
    driver += "script=" + posix_quoted(driven.script.string()) + "\n";
    driver += "lines=(";
    for (const std::string& line : command_lines) {
        driver += " " + posix_quoted(line);
    }
    driver += " )\n";
    // The inner shell records every match the completion system adds; calls
    // that only collect matches into arrays (-O, -A, -D) pass straight through.
    // Each step waits for the inner shell's output, so typed text is never
    // thrown away as early type-ahead. Its terminal output goes to stdout.
    driver += R"zsh(zpty z zsh -f -i
zpty -w z "PROMPT='%%%%' RPROMPT='' LISTMAX=100000; stty columns 400; unsetopt beep; autoload -U compinit; compinit -u -d ${(q)out}.dump; source ${(q)script} 2> ${(q)out}.load_errors"
zpty -w z 'compadd() { if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return $?; fi; local -a __hits; builtin compadd -A __hits "$@"; local r=$?; __hits=( ${__hits:#} ); (( $#__hits )) && print -rl -- $__hits >> '"${(q)out}"'; local i; for (( i = 1; i < $#; i++ )); do [[ ${@[i]} == -d ]] && print -rl -- "${(@P)${@[i+1]}}" >> '"${(q)out}"'.display; done; builtin compadd "$@"; return r; }'
zpty -w z 'print -r -- $((1+1))ready'
zpty -r z reply '*2ready*%%*' || exit 4
print -rn -- "$reply"
for line in $lines; do
    zpty -w -n z "$line"$'\t'
    zpty -w -n z $'\C-u'
    zpty -w z 'print -r -- $((6*7))done'
    zpty -r z reply '*42done*%%*' || exit 4
    print -rn -- "$reply"
    print -r -- '--end--' >> $out
    print -r -- '--end--' >> $out.display
done
zpty -d z
)zsh";
    write_file(driven.dir / "driver.zsh", driver);
    driven.result = run_process(driven.program, {"-f", (driven.dir / "driver.zsh").string()},
                                {.cwd = cwd, .timeout = k_timeout});
    return finish(driven, command_lines.size());
}

Offered elvish_complete(const std::string& script, const std::string& bin_name,
                        const std::vector<std::vector<std::string>>& word_lists, const fs::path& cwd) {
    auto prepared = prepare("elvish", script);
    if (!prepared) {
        return missing("elvish");
    }
    Driven& driven = *prepared;
    std::string out = elvish_quoted((driven.dir / "out").string());
    // The editor module exists only in an interactive shell, so the script
    // runs as the rc file of one, on a terminal; end of input ends it should
    // the rc file stop early.
    std::string rc = script + "\n";
    rc += "fn __drive {|@words|\n";
    rc += "    for c [($edit:completion:arg-completer[" + bin_name + "] $@words)] {\n";
    rc += "        echo $c[stem] >> " + out + "\n";
    rc += "    }\n";
    rc += "    echo '" + std::string(k_end) + "' >> " + out + "\n";
    rc += "}\n";
    for (const auto& words : word_lists) {
        rc += "__drive";
        for (const std::string& word : words) {
            rc += " " + elvish_quoted(word);
        }
        rc += "\n";
    }
    rc += "exit 0\n";
    write_file(driven.dir / "rc.elv", rc);
    driven.result = run_process(driven.program, {"-rc", (driven.dir / "rc.elv").string()},
                                {.home = driven.dir.path(),
                                 .cwd = cwd,
                                 .stdin_text = "",
                                 .terminal = Terminal{.columns = 200, .rows = 50},
                                 .timeout = k_timeout});
    return finish(driven, word_lists.size());
}

Offered complete(const std::string& shell, const std::string& script, const std::string& bin_name,
                 const std::vector<std::vector<std::string>>& word_lists, const fs::path& cwd) {
    std::vector<std::string> lines;
    for (const auto& words : word_lists) {
        std::string line;
        for (const std::string& word : words) {
            line += line.empty() ? word : " " + word;
        }
        lines.push_back(line);
    }
    if (shell == "bash") {
        return bash_complete(script, bin_name, word_lists, cwd);
    }
    if (shell == "elvish") {
        return elvish_complete(script, bin_name, word_lists, cwd);
    }
    if (shell == "fish") {
        return fish_complete(script, lines, cwd);
    }
    if (shell == "zsh") {
        return zsh_complete(script, lines, cwd);
    }
    return Offered{.ok = false, .diagnostics = "no driver for " + shell};
}

void expect_completions(const std::string& shell, const std::string& script, const std::string& bin_name,
                        const std::vector<Case>& cases, const fs::path& cwd) {
    std::vector<std::vector<std::string>> word_lists;
    for (const Case& c : cases) {
        word_lists.push_back(c.words);
    }
    Offered offered = complete(shell, script, bin_name, word_lists, cwd);
    ASSERT_TRUE(offered.ok) << offered.diagnostics;
    EXPECT_EQ(offered.load_errors, "");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        std::vector<std::string> words;
        for (const std::string& candidate : offered.lines[i]) {
            words.push_back(candidate.substr(0, candidate.find('\t')));
        }
        std::vector<std::string> expected = cases[i].expected;
        std::ranges::sort(words);
        std::ranges::sort(expected);
        EXPECT_EQ(words, expected);
    }
}

}  // namespace test_support::shells
