// The completion scripts in the real shells; POSIX only, as the shells are.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <support/args/completions.hpp>
#include <support/harness.hpp>
#include <support/shells.hpp>
#include <utility>
#include <vector>

namespace {

namespace sc = support::args;
namespace shells = test_support::shells;
using Words = std::vector<std::string>;

// Texts with every character some shell's quoting treats specially.
const std::string k_about = R"(It's "quoted" [bracketed]: $HOME `date` back\slash; (paren) {a,b} #hash 100%)";
const std::string k_fast = R"(Fast: it's "quick" [really] $PATH `id` \n)";

// `tool [--mode fast|slow] [--out PATH] [--name TEXT] [-g]... <run [TARGET] | group <leaf>>`.
sc::Command completed_tool() {
    sc::Arg mode{.id = "mode",
                 .long_name = "mode",
                 .short_name = 'm',
                 .kind = sc::ValueKind::choice,
                 .possible_values = {{.name = "fast", .help = k_fast}, {.name = "slow", .help = ""}},
                 .help = k_about};
    sc::Arg out{.id = "out", .long_name = "out", .kind = sc::ValueKind::path, .help = k_about};
    sc::Arg name{
        .id = "name", .long_name = "name", .kind = sc::ValueKind::text, .help = k_about, .global = true};
    sc::Arg secret{.id = "secret", .long_name = "secret", .help = "Hidden", .hidden = true};
    sc::Arg target{.id = "target",
                   .kind = sc::ValueKind::choice,
                   .possible_values = {{.name = "alpha", .help = ""}, {.name = "beta", .help = ""}},
                   .help = k_about,
                   .index = 1};
    sc::Command run{.name = "run", .about = k_about, .args = {target}};
    sc::Command leaf{.name = "leaf", .about = k_about};
    sc::Command group{.name = "group", .about = k_about, .subcommands = {leaf}, .subcommand_required = true};
    return sc::Command{.name = "tool",
                       .about = k_about,
                       .version = "1.0",
                       .args = {mode, out, name, secret},
                       .subcommands = {run, group},
                       .subcommand_required = true};
}

Words sorted(Words words) {
    std::ranges::sort(words);
    return words;
}

std::string script(sc::Shell shell) { return sc::completion_script(shell, completed_tool(), "tool"); }

const Words k_root_words = {"run", "group", "help"};
const Words k_root_options = {"-m", "--mode", "--out", "--name", "-h", "--help", "-V", "--version"};

}  // namespace

TEST(CompletionScripts, SurviveSpecialCharactersAndUseTheGivenName) {
    test_support::TempDir cwd;
    test_support::write_file(cwd / "file.txt", "x");
    const std::vector<shells::Case> cases = {
        {"subcommands", {"tool", ""}, k_root_words},
        {"choice values", {"tool", "--mode", ""}, {"fast", "slow"}},
        {"short option's values", {"tool", "-m", ""}, {"fast", "slow"}},
        {"path value", {"tool", "--out", ""}, {"file.txt"}},
        {"choice positional", {"tool", "run", ""}, {"alpha", "beta"}},
        {"nested group", {"tool", "group", ""}, {"leaf", "help"}},
        {"help path", {"tool", "help", "group", ""}, {"leaf"}},
    };
    const std::pair<const char*, sc::Shell> scripts[] = {
        {"bash", sc::Shell::bash}, {"fish", sc::Shell::fish}, {"zsh", sc::Shell::zsh}};
    for (const auto& [name, shell] : scripts) {
        SCOPED_TRACE(name);
        if (shells::find(name)) {
            shells::expect_completions(name, script(shell), "tool", cases, cwd.path());
        }
    }
}

TEST(CompletionScripts, FishShowsDescriptionsAsWritten) {
    if (!shells::find("fish")) {
        GTEST_SKIP() << "fish is not installed";
    }
    test_support::TempDir cwd;
    auto offered =
        shells::fish_complete(script(sc::Shell::fish), {"tool r", "tool --mode ", "tool --"}, cwd.path());
    ASSERT_TRUE(offered.ok) << offered.diagnostics;
    EXPECT_EQ(offered.lines[0], Words{"run\t" + k_about});
    EXPECT_EQ(sorted(offered.lines[1]), sorted({"fast\t" + k_fast, "slow"}));
    // Hidden options are accepted but never offered.
    EXPECT_EQ(sorted(offered.lines[2]),
              sorted({"--mode\t" + k_about, "--out\t" + k_about, "--name\t" + k_about, "--help\tPrint help",
                      "--version\tPrint version"}));
}

TEST(CompletionScripts, ElvishOffersOptionsSubcommandsAndValues) {
    if (!shells::find("elvish")) {
        GTEST_SKIP() << "elvish is not installed";
    }
    test_support::TempDir cwd;
    test_support::write_file(cwd / "file.txt", "x");
    Words root = k_root_options;
    root.insert(root.end(), k_root_words.begin(), k_root_words.end());
    const std::vector<shells::Case> cases = {
        {"root", {"tool", ""}, root},
        {"value of a global text option is skipped", {"tool", "--name", "run", ""}, root},
        {"choice values", {"tool", "-m", ""}, {"fast", "slow"}},
        {"path value", {"tool", "--out", ""}, {"file.txt"}},
        {"choice positional", {"tool", "run", ""}, {"--name", "-h", "--help", "alpha", "beta"}},
        {"help path", {"tool", "help", "group", ""}, {"leaf"}},
    };
    shells::expect_completions("elvish", script(sc::Shell::elvish), "tool", cases, cwd.path());
}

TEST(CompletionScripts, PowerShellRegistersEveryLevelWithQuotedTexts) {
    // No PowerShell here to run it: check the parts a completer depends on.
    std::string text = script(sc::Shell::powershell);
    EXPECT_TRUE(text.starts_with("using namespace System.Management.Automation\n")) << text.substr(0, 200);
    for (const std::string& part : {
             std::string("Register-ArgumentCompleter -Native -CommandName 'tool' -ScriptBlock {\n"),
             std::string("        'tool;group' = @('leaf', 'help')\n"),
             std::string("        'tool' = @('-m', '--mode', '--out', '--name')\n"),
             std::string("            'tool;help;group' {\n"),
             std::string("            'tool;-m' {\n"),
             std::string(
                 "[CompletionResult]::new('run', 'run', [CompletionResultType]::ParameterValue, "
                 "'It''s \"quoted\" [bracketed]: $HOME `date` back\\slash; (paren) {a,b} #hash 100%')\n"),
             // After "--" only positionals: options and subcommands are offered before it alone.
             std::string("        if ($text -eq '--') {\n            $dashdash = $true\n            break\n"),
             std::string("                if (-not $dashdash) {\n                    "
                         "[CompletionResult]::new('run', "),
             std::string(
                 "                if (-not $dashdash) {\n                    [CompletionResult]::new('-m', "),
             std::string("                }\n                [CompletionResult]::new('alpha', "),
         }) {
        EXPECT_NE(text.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(text.find("secret"), std::string::npos);
}

TEST(CompletionScripts, ZshShowsDescriptionsAsWritten) {
    if (!shells::find("zsh")) {
        GTEST_SKIP() << "zsh is not installed";
    }
    test_support::TempDir cwd;
    auto offered =
        shells::zsh_complete(script(sc::Shell::zsh), {"tool r", "tool --mode ", "tool --n"}, cwd.path());
    ASSERT_TRUE(offered.ok) << offered.diagnostics;
    ASSERT_EQ(offered.displays.size(), 3U);
    EXPECT_EQ(offered.displays[0], Words{"run  -- " + k_about});
    EXPECT_EQ(offered.displays[1], (Words{"fast  -- " + k_fast, "slow"}));
    EXPECT_EQ(offered.displays[2], Words{"--name  -- " + k_about});
}
