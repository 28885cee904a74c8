#pragma once

// Loading a completion script into a real shell and asking that shell what it
// would offer for a command line, for the completion tests.
//
//     auto offered = test_support::shells::bash_complete(script, "ov", {{"ov", "list", "--group-by", ""}});
//     EXPECT_EQ(offered.lines[0], (std::vector<std::string>{"project", "none"}));
//
// Every driver runs one shell process for all its command lines, with a
// minimal environment, a fresh HOME and `cwd` as working directory (file name
// candidates come from there). A driver whose shell fails to load the script
// or to answer reports it through `ok` and `diagnostics`.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace test_support::shells {

// The shell's executable found on PATH, or std::nullopt.
std::optional<std::filesystem::path> find(const std::string& shell);

struct Offered {
    bool ok = false;
    // Per command line, the candidates in the order the shell gave them
    // (fish: "word\tdescription" when there is a description).
    std::vector<std::vector<std::string>> lines{};
    // zsh only: per command line, the texts the completion list shows beside
    // the candidates ("run  -- Run it").
    std::vector<std::vector<std::string>> displays{};
    // What sourcing the script wrote to standard error (bash, fish and zsh,
    // where zsh sources it right after compinit).
    std::string load_errors{};
    std::string diagnostics{};  // the shell's own output and errors
};

// Source `script` in `bash --norc`, find the function `complete -p bin_name`
// registers, and call it with COMP_WORDS set to each word list (the last word
// is the one being completed); each entry of `lines` is COMPREPLY.
Offered bash_complete(const std::string& script, const std::string& bin_name,
                      const std::vector<std::vector<std::string>>& word_lists,
                      const std::filesystem::path& cwd);

// Source `script` in `fish --no-config` and run `complete -C` on each line.
Offered fish_complete(const std::string& script, const std::vector<std::string>& command_lines,
                      const std::filesystem::path& cwd);

// Start an interactive `zsh -f` on a pseudo-terminal (through zpty), run
// compinit, source `script`, type each line followed by TAB and record what
// the completion system adds.
Offered zsh_complete(const std::string& script, const std::vector<std::string>& command_lines,
                     const std::filesystem::path& cwd);

// Start interactive elvish on a pseudo-terminal with `script` as its rc file
// and call the argument completer of `bin_name` with each word list; each
// entry of `lines` holds the candidates' stems.
Offered elvish_complete(const std::string& script, const std::string& bin_name,
                        const std::vector<std::vector<std::string>>& word_lists,
                        const std::filesystem::path& cwd);

// The driver of `shell` (bash, elvish, fish or zsh) for word lists: fish and
// zsh get each list joined by spaces as the typed line.
Offered complete(const std::string& shell, const std::string& script, const std::string& bin_name,
                 const std::vector<std::vector<std::string>>& word_lists, const std::filesystem::path& cwd);

// One command line and the candidates expected for its last word.
struct Case {
    std::string name;
    std::vector<std::string> words;     // the last word is the one being completed
    std::vector<std::string> expected;  // in any order; fish's descriptions are not compared
};

// Complete every case in `shell` and expect exactly the candidates each case
// names, and a script that loads without a message.
void expect_completions(const std::string& shell, const std::string& script, const std::string& bin_name,
                        const std::vector<Case>& cases, const std::filesystem::path& cwd);

}  // namespace test_support::shells
