#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <support/harness.hpp>
#include <support/shells.hpp>
#include <vector>

namespace shells = test_support::shells;
using Words = std::vector<std::string>;

namespace {

const Words k_root_commands = {"auth", "list",    "board", "sprint", "issue",       "config", "work",
                               "user", "project", "open",  "search", "completions", "update", "help"};
const Words k_issue_commands = {"create", "update",    "delete",         "comment",    "inspect",
                                "sprint", "tag",       "link",           "unlink",     "attachment",
                                "apply",  "set-state", "set-estimation", "daily-sync", "help"};
const Words k_shells = {"bash", "elvish", "fish", "powershell", "zsh"};
const Words k_files = {"logs", "notes.txt", "report.pdf"};
const Words k_root_options = {"--config",  "--instance", "-q",     "--quiet", "--dry-run", "-v",
                              "--verbose", "-h",         "--help", "-V",      "--version"};

Words without(Words words, const std::string& word) {
    std::erase(words, word);
    return words;
}

Words plus(Words words, const Words& more) {
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

std::string script_for(const std::string& shell) {
    auto result = test_support::run_ov({"completions", shell});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return result.out;
}

// A working directory with two files and a directory, for file name candidates.
struct FilesDir {
    test_support::TempDir dir;
    FilesDir() {
        test_support::write_file(dir / "notes.txt", "n");
        test_support::write_file(dir / "report.pdf", "r");
        test_support::write_file(dir / "logs" / "today.log", "l");
    }
};

}  // namespace

TEST(Completions, PrintsEveryShellsScriptWithoutConfiguration) {
    struct Case {
        std::string shell;
        std::string registration;
    };
    const Case cases[] = {
        {"bash", "complete -F _ov -o nosort -o bashdefault -o default ov\n"},
        {"elvish", "set edit:completion:arg-completer[ov] = "},
        {"fish", "complete -c ov -n "},
        {"powershell", "Register-ArgumentCompleter -Native -CommandName 'ov' -ScriptBlock {\n"},
        {"zsh", "compdef _ov ov\n"},
    };
    test_support::TempDir home;
    struct Environment {
        const char* name;
        test_support::RunOptions options;
    };
    const Environment environments[] = {
        {"empty home", {.home = home.path()}},
        {"no HOME at all", {.env = {{"HOME", std::nullopt}, {"XDG_CONFIG_HOME", std::nullopt}}}},
        {"configuration that would not load", {.env = {{"ORVANTA_CONFIG", (home / "missing.yml").string()}}}},
    };
    for (const Environment& environment : environments) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(environment.name) + ": " + c.shell);
            auto result = test_support::run_ov({"completions", c.shell}, environment.options);
            EXPECT_EQ(result.exit_code, 0);
            EXPECT_EQ(result.err, "");
            EXPECT_NE(result.out.find(c.registration), std::string::npos) << result.out.substr(0, 400);
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(home.path())) << "completions wrote into the home directory";
    auto zsh = test_support::run_ov({"completions", "zsh"});
    EXPECT_TRUE(zsh.out.starts_with("#compdef ov\n")) << zsh.out.substr(0, 100);
}

TEST(Completions, BashOffersTheWordsOfEachLevel) {
    if (!shells::find("bash")) {
        GTEST_SKIP() << "bash is not installed";
    }
    const std::vector<shells::Case> cases = {
        {"root subcommands", {"ov", ""}, k_root_commands},
        {"issue subcommands", {"ov", "issue", ""}, k_issue_commands},
        {"prefix of a subcommand", {"ov", "issue", "li"}, {"link"}},
        {"group-by values", {"ov", "list", "--group-by", ""}, {"project", "none"}},
        {"group-by values after '='", {"ov", "list", "--group-by", "=", ""}, {"project", "none"}},
        {"group-by value prefix after '='", {"ov", "list", "--group-by", "=", "n"}, {"none"}},
        {"value of --instance is no subcommand", {"ov", "--instance", "list", ""}, k_root_commands},
        {"root -q is the quiet flag", {"ov", "-q", "issue", "tag", ""}, {"add", "remove", "help"}},
        {"list's -q takes a value", {"ov", "list", "-q", "issue", "--gr"}, {"--group-by"}},
        {"help paths", {"ov", "help", "issue", "attachment", ""}, {"list", "add", "get", "remove"}},
        {"help below a group", {"ov", "issue", "tag", "help", ""}, {"add", "remove"}},
        {"shell names", {"ov", "completions", ""}, k_shells},
        {"--config takes a file", {"ov", "--config", ""}, k_files},
        {"--config at a deep level", {"ov", "issue", "tag", "add", "--config", ""}, k_files},
        {"attachment file", {"ov", "issue", "attachment", "add", "ABC-1", ""}, k_files},
        {"attachment --output",
         {"ov", "issue", "attachment", "get", "ABC-1", "a.txt", "--output", ""},
         k_files},
        {"global options at a deep level",
         {"ov", "issue", "attachment", "list", "--"},
         {"--json", "--config", "--instance", "--quiet", "--dry-run", "--verbose", "--help"}},
        {"update's own --dry-run once",
         {"ov", "update", "--"},
         {"--url", "--dry-run", "--force", "--config", "--instance", "--quiet", "--verbose", "--help"}},
        {"root options", {"ov", "-"}, k_root_options},
        {"options once the positionals are filled",
         {"ov", "completions", "bash", ""},
         {"--config", "--instance", "-q", "--quiet", "--dry-run", "-v", "--verbose", "-h", "--help"}},
        {"no options after --", {"ov", "issue", "comment", "ABC-1", "--", "-"}, {}},
        {"no subcommands after --", {"ov", "--", ""}, {}},
        {"no subcommands of a group after --", {"ov", "issue", "--", ""}, {}},
        {"no help paths after --", {"ov", "help", "--", ""}, {}},
        {"positional values after --", {"ov", "completions", "--", ""}, k_shells},
        {"positional files after --", {"ov", "issue", "attachment", "add", "ABC-1", "--", ""}, k_files},
    };
    FilesDir files;
    shells::expect_completions("bash", script_for("bash"), "ov", cases, files.dir.path());
}

TEST(Completions, FishOffersTheWordsOfEachLevel) {
    if (!shells::find("fish")) {
        GTEST_SKIP() << "fish is not installed";
    }
    const std::vector<shells::Case> cases = {
        {"root subcommands", {"ov", ""}, k_root_commands},
        {"issue subcommands", {"ov", "issue", ""}, k_issue_commands},
        {"group-by values", {"ov", "list", "--group-by", ""}, {"project", "none"}},
        {"group-by values after '='",
         {"ov", "list", "--group-by="},
         {"--group-by=project", "--group-by=none"}},
        {"value of --instance is no subcommand", {"ov", "--instance", "work", ""}, k_root_commands},
        {"same name at another depth",
         {"ov", "issue", "attachment", "list", "--"},
         {"--json", "--config", "--instance", "--quiet", "--dry-run", "--verbose", "--help"}},
        {"help paths", {"ov", "help", "issue", "sprint", ""}, {"show", "set"}},
        {"shell names", {"ov", "completions", ""}, k_shells},
        {"attachment file",
         {"ov", "issue", "attachment", "add", "ABC-1", ""},
         {"logs/", "notes.txt", "report.pdf"}},
        {"no file names where none belong", {"ov", "list", ""}, {}},
        {"no subcommands after --", {"ov", "--", ""}, {}},
        {"no subcommands of a group after --", {"ov", "issue", "--", ""}, {}},
        {"no help paths after --", {"ov", "help", "--", ""}, {}},
        {"positional values after --", {"ov", "completions", "--", ""}, k_shells},
    };
    FilesDir files;
    const std::string script = script_for("fish");
    shells::expect_completions("fish", script, "ov", cases, files.dir.path());
    // Descriptions survive the script's quoting, apostrophes included.
    auto offered = shells::fish_complete(script, {"ov list --group-by "}, files.dir.path());
    ASSERT_TRUE(offered.ok) << offered.diagnostics;
    EXPECT_EQ(offered.lines[0],
              (Words{"none\tPreserve the server's response order; no grouping",
                     "project\tGroup rows by project (extracted from the issue id prefix). Default"}));
}

TEST(Completions, ZshOffersTheWordsOfEachLevel) {
    if (!shells::find("zsh")) {
        GTEST_SKIP() << "zsh is not installed";
    }
    const std::vector<shells::Case> cases = {
        {"root subcommands", {"ov", ""}, k_root_commands},
        {"issue subcommands", {"ov", "issue", ""}, k_issue_commands},
        {"group-by values", {"ov", "list", "--group-by", ""}, {"project", "none"}},
        {"group-by values after '='", {"ov", "list", "--group-by="}, {"project", "none"}},
        {"help paths", {"ov", "help", "issue", ""}, without(k_issue_commands, "help")},
        {"list's -q excludes its conflicts",
         {"ov", "list", "-q", "text", "-"},
         {"--top", "--skip", "--include-resolved", "--group-by", "--custom-fields", "--json", "--config",
          "--instance", "--quiet", "--dry-run", "-v", "--verbose", "-h", "--help"}},
        {"root options", {"ov", "-"}, k_root_options},
        {"attachment file", {"ov", "issue", "attachment", "add", "ABC-1", ""}, k_files},
        {"no subcommands after --", {"ov", "--", ""}, {}},
        {"no subcommands of a group after --", {"ov", "issue", "--", ""}, {}},
        {"no help paths after --", {"ov", "help", "--", ""}, {}},
        {"positional values after --", {"ov", "completions", "--", ""}, k_shells},
    };
    FilesDir files;
    shells::expect_completions("zsh", script_for("zsh"), "ov", cases, files.dir.path());
}

TEST(Completions, ElvishOffersTheWordsOfEachLevel) {
    if (!shells::find("elvish")) {
        GTEST_SKIP() << "elvish is not installed";
    }
    const Words root = plus(k_root_options, k_root_commands);
    const std::vector<shells::Case> cases = {
        {"root", {"ov", ""}, root},
        {"value of --instance is no subcommand", {"ov", "--instance", "list", ""}, root},
        {"group-by values", {"ov", "list", "--group-by", ""}, {"project", "none"}},
        {"group-by values in one word",
         {"ov", "list", "--group-by=n"},
         {"--group-by=project", "--group-by=none"}},
        {"help paths", {"ov", "help", "issue", "tag", ""}, {"add", "remove"}},
        {"attachment file",
         {"ov", "issue", "attachment", "add", "ABC-1", ""},
         {"--config", "--instance", "-q", "--quiet", "--dry-run", "-v", "--verbose", "-h", "--help", "logs/",
          "notes.txt", "report.pdf"}},
        {"nothing but positionals after --", {"ov", "--", ""}, {}},
        {"no subcommands of a group after --", {"ov", "issue", "--", ""}, {}},
        {"no help paths after --", {"ov", "help", "--", ""}, {}},
        {"positional values after --", {"ov", "completions", "--", ""}, k_shells},
        {"positional files after --",
         {"ov", "issue", "attachment", "add", "ABC-1", "--", ""},
         {"logs/", "notes.txt", "report.pdf"}},
    };
    FilesDir files;
    shells::expect_completions("elvish", script_for("elvish"), "ov", cases, files.dir.path());
}
