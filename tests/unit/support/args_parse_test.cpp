#include <gtest/gtest.h>

#include <map>
#include <string>
#include <support/args/command.hpp>
#include <support/args/parse.hpp>
#include <support/args/suggest.hpp>
#include <vector>

namespace {

namespace sc = support::args;

using Env = std::map<std::string, std::string>;

sc::EnvLookup lookup(const Env& env) {
    return [env](std::string_view name) -> std::optional<std::string> {
        auto found = env.find(std::string(name));
        return found == env.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
}

// A small tree: `tool [--mode M] [--level] [-x] <run|group>`; `group` has `leaf`.
sc::Command tool() {
    sc::Arg mode{.id = "mode",
                 .long_name = "mode",
                 .kind = sc::ValueKind::text,
                 .help = "Mode",
                 .default_value = "plain",
                 .env = "TOOL_MODE",
                 .global = true};
    sc::Arg level{.id = "level",
                  .long_name = "level",
                  .short_name = 'l',
                  .kind = sc::ValueKind::count,
                  .help = "Level",
                  .global = true};
    sc::Arg extra{.id = "extra", .short_name = 'x', .help = "Extra", .global = true};
    sc::Command run{
        .name = "run",
        .about = "Run things",
        .args = {sc::Arg{.id = "output",
                         .long_name = "output",
                         .short_name = 'o',
                         .kind = sc::ValueKind::path,
                         .help = "Output"},
                 sc::Arg{.id = "extra", .long_name = "extra", .short_name = 'e', .help = "Own extra"},
                 sc::Arg{.id = "first", .kind = sc::ValueKind::text, .required = true, .index = 1},
                 sc::Arg{.id = "rest", .kind = sc::ValueKind::text, .index = 2, .takes_all = true},
                 sc::Arg{.id = "other", .long_name = "other", .short_name = 'l', .help = "Takes -l"}},
    };
    sc::Command leaf{.name = "leaf", .about = "A leaf"};
    sc::Command group{.name = "group",
                      .about = "A group",
                      .subcommands = {leaf},
                      .subcommand_required = true,
                      .help_when_no_args = true};
    return sc::Command{.name = "tool",
                       .about = "A tool",
                       .version = "1.2.3",
                       .args = {mode, level, extra},
                       .subcommands = {run, group},
                       .subcommand_required = true,
                       .help_when_no_args = true};
}

std::variant<sc::Matches, sc::ParseExit> parse(std::vector<std::string> words, const Env& env = {}) {
    words.insert(words.begin(), "/usr/bin/tool");
    return sc::parse(sc::finalize(tool()), words, lookup(env));
}

sc::Matches matched(const std::variant<sc::Matches, sc::ParseExit>& result) {
    if (const auto* exit = std::get_if<sc::ParseExit>(&result)) {
        ADD_FAILURE() << "parse ended: " << exit->out << exit->err;
        return {};
    }
    return std::get<sc::Matches>(result);
}

std::vector<std::string> arg_ids(const sc::Command& command) {
    std::vector<std::string> ids;
    for (const sc::Arg& arg : command.args) {
        ids.push_back(arg.id);
    }
    return ids;
}

TEST(CliFinalize, CopiesGlobalsAndAddsGeneratedEntries) {
    const sc::Command root = sc::finalize(tool());
    EXPECT_EQ(arg_ids(root), (std::vector<std::string>{"mode", "level", "extra", "help", "version"}));
    const sc::Command& run = root.subcommands[0];
    // The level's own `extra` replaces the global one; `level` loses -l to `other`.
    EXPECT_EQ(arg_ids(run), (std::vector<std::string>{"output", "extra", "first", "rest", "other", "mode",
                                                      "level", "help"}));
    EXPECT_EQ(run.args[1].short_name, 'e');
    EXPECT_FALSE(run.args[6].short_name.has_value());
    EXPECT_EQ(run.args[6].long_name, "level");
    EXPECT_TRUE(run.subcommands.empty());
    const sc::Command& group = root.subcommands[1];
    ASSERT_EQ(group.subcommands.size(), 2u);
    EXPECT_EQ(group.subcommands[1].name, "help");
    EXPECT_EQ(group.subcommands[1].kind, sc::CommandKind::help);
    EXPECT_EQ(arg_ids(group.subcommands[0]), (std::vector<std::string>{"mode", "level", "extra", "help"}));
    EXPECT_EQ(root.subcommands.back().name, "help");

    const sc::Command again = sc::finalize(root);
    EXPECT_EQ(arg_ids(again), arg_ids(root));
    EXPECT_EQ(again.subcommands.size(), root.subcommands.size());
}

TEST(CliParse, GlobalValuesMergeBySourceThenDepth) {
    struct Case {
        std::string name;
        std::vector<std::string> args;
        Env env;
        std::string mode;
        sc::ValueSource source;
    };
    const std::vector<Case> cases = {
        {"default everywhere", {"group", "leaf"}, {}, "plain", sc::ValueSource::default_value},
        {"environment beats default",
         {"group", "leaf"},
         {{"TOOL_MODE", "env"}},
         "env",
         sc::ValueSource::environment},
        {"root command line beats deeper environment",
         {"--mode", "a", "group", "leaf"},
         {{"TOOL_MODE", "env"}},
         "a",
         sc::ValueSource::command_line},
        {"middle command line beats both sides",
         {"group", "--mode", "b", "leaf"},
         {{"TOOL_MODE", "env"}},
         "b",
         sc::ValueSource::command_line},
        {"deepest command line wins",
         {"--mode", "a", "group", "--mode", "b", "leaf", "--mode", "c"},
         {},
         "c",
         sc::ValueSource::command_line},
        {"empty environment value is a value",
         {"group", "leaf"},
         {{"TOOL_MODE", ""}},
         "",
         sc::ValueSource::environment},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const sc::Matches m = matched(parse(c.args, c.env));
        ASSERT_EQ(m.levels.size(), 3u);
        for (const sc::LevelMatches& level : m.levels) {
            SCOPED_TRACE(level.name);
            const sc::ArgValue* value = level.find("mode");
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(value->values, std::vector<std::string>{c.mode});
            EXPECT_EQ(value->source, c.source);
        }
    }
}

TEST(CliParse, CountsAreNotAddedAcrossLevels) {
    const sc::Matches m = matched(parse({"-lll", "group", "--level", "leaf"}));
    for (const sc::LevelMatches& level : m.levels) {
        EXPECT_EQ(sc::get_count(level, "level").value(), 1);
    }
    const sc::Matches shallow = matched(parse({"-ll", "group", "leaf"}));
    EXPECT_EQ(sc::get_count(shallow.levels.back(), "level").value(), 2);
}

TEST(CliParse, PositionalsOptionsAndSeparators) {
    const sc::Matches m =
        matched(parse({"run", "one", "-o=out", "two", "-e", "three", "--", "-four", "--mode"}));
    const sc::LevelMatches& run = m.levels.back();
    EXPECT_EQ(sc::get_text(run, "first").value(), "one");
    EXPECT_EQ(sc::get_list(run, "rest"), (std::vector<std::string>{"two", "three", "-four", "--mode"}));
    EXPECT_EQ(sc::get_path(run, "output").value(), std::filesystem::path("out"));
    EXPECT_TRUE(sc::get_flag(run, "extra").value());
    EXPECT_EQ(sc::get_text(run, "mode").value(), "plain");

    // -l inside `run` is its own `other`; the count keeps its long form.
    const sc::Matches shorts = matched(parse({"run", "-l", "--level", "-", "-oout"}));
    EXPECT_TRUE(sc::get_flag(shorts.levels.back(), "other").value());
    EXPECT_EQ(sc::get_count(shorts.levels.back(), "level").value(), 1);
    EXPECT_EQ(sc::get_text(shorts.levels.back(), "first").value(), "-");
    EXPECT_EQ(sc::get_optional_path(shorts.levels.back(), "output"), std::filesystem::path("out"));
}

TEST(CliParse, ExitsWithoutMatches) {
    struct Case {
        std::string name;
        std::vector<std::string> args;
        int status;
        bool to_stdout;
        std::string first_line;
    };
    const std::vector<Case> cases = {
        {"version", {"--version"}, 0, true, "tool 1.2.3"},
        {"help flag", {"-h"}, 0, true, "A tool"},
        {"help of a nested command", {"help", "group", "leaf"}, 0, true, "A leaf"},
        {"group alone", {"group"}, 2, false, "A group"},
        {"root alone", {}, 2, false, "A tool"},
        {"group with a global",
         {"group", "-x"},
         2,
         false,
         "error: 'tool group' requires a subcommand but one was not provided"},
        {"help flag wins over later errors", {"run", "--help", "--nosuch"}, 0, true, "Run things"},
        {"earlier errors win over help",
         {"run", "--nosuch", "--help"},
         2,
         false,
         "error: unexpected argument '--nosuch' found"},
        {"repeated flag",
         {"-x", "-x", "run", "a"},
         2,
         false,
         "error: the argument '-x' cannot be used multiple times"},
        {"empty path",
         {"run", "a", "--output="},
         2,
         false,
         "error: a value is required for '--output <OUTPUT>' but none was supplied"},
        {"missing positional",
         {"run"},
         2,
         false,
         "error: the following required arguments were not provided:"},
        {"value for a flag in a cluster",
         {"run", "a", "-e=1"},
         2,
         false,
         "error: unexpected value '1' for '--extra' found; no more were expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = parse(c.args);
        auto* exit = std::get_if<sc::ParseExit>(&result);
        ASSERT_NE(exit, nullptr);
        EXPECT_EQ(exit->status, c.status);
        const std::string& text = c.to_stdout ? exit->out : exit->err;
        EXPECT_EQ((c.to_stdout ? exit->err : exit->out), "");
        EXPECT_EQ(text.substr(0, text.find('\n')), c.first_line);
    }
}

TEST(CliParse, ProgramNameComesFromTheFirstArgument) {
    std::vector<std::string> words{"C:\\bin\\tool.exe", "run"};
    auto result = sc::parse(tool(), words, lookup({}));
    auto* exit = std::get_if<sc::ParseExit>(&result);
    ASSERT_NE(exit, nullptr);
    EXPECT_NE(exit->err.find("\nUsage: tool.exe run <FIRST>\n"), std::string::npos) << exit->err;
}

TEST(CliParse, ConflictsAreNamedInCommandLineOrder) {
    sc::Command root{.name = "t",
                     .args = {sc::Arg{.id = "a", .long_name = "a", .conflicts_with = {"b"}},
                              sc::Arg{.id = "b", .long_name = "b"}, sc::Arg{.id = "c", .long_name = "c"}}};
    struct Case {
        std::vector<std::string> args;
        std::string first_line;
    };
    for (const Case& c : std::vector<Case>{
             {{"t", "--a", "--b"}, "error: the argument '--a' cannot be used with '--b'"},
             {{"t", "--b", "--c", "--a"}, "error: the argument '--b' cannot be used with '--a'"},
             {{"t", "--a", "--c"}, ""},
         }) {
        SCOPED_TRACE(c.args.back());
        auto result = sc::parse(root, c.args, lookup({}));
        auto* exit = std::get_if<sc::ParseExit>(&result);
        if (c.first_line.empty()) {
            EXPECT_EQ(exit, nullptr);
            continue;
        }
        ASSERT_NE(exit, nullptr);
        EXPECT_EQ(exit->err.substr(0, exit->err.find('\n')), c.first_line);
    }
}

TEST(CliColor, FollowsTheEnvironmentConventions) {
    struct Case {
        std::string name;
        bool terminal;
        Env env;
        bool color;
    };
    const std::vector<Case> cases = {
        {"terminal", true, {{"TERM", "xterm"}}, true},
        {"not a terminal", false, {{"TERM", "xterm"}}, false},
        {"terminal without TERM", true, {}, false},
        {"dumb terminal", true, {{"TERM", "dumb"}}, false},
        {"NO_COLOR", true, {{"TERM", "xterm"}, {"NO_COLOR", "1"}}, false},
        {"empty NO_COLOR", true, {{"TERM", "xterm"}, {"NO_COLOR", ""}}, true},
        {"CLICOLOR=0", true, {{"TERM", "xterm"}, {"CLICOLOR", "0"}}, false},
        {"CLICOLOR_FORCE on a pipe", false, {{"CLICOLOR_FORCE", "1"}}, true},
        {"CLICOLOR_FORCE=0", false, {{"CLICOLOR_FORCE", "0"}}, false},
        {"CLICOLOR_FORCE beats CLICOLOR=0", false, {{"CLICOLOR_FORCE", "1"}, {"CLICOLOR", "0"}}, true},
        {"NO_COLOR beats CLICOLOR_FORCE", true, {{"CLICOLOR_FORCE", "1"}, {"NO_COLOR", "1"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sc::use_color(c.terminal, lookup(c.env)), c.color);
    }
}

TEST(CliColor, ErrorsAreStyledOnlyWhenAsked) {
    std::vector<std::string> words{"tool", "--nosuch"};
    auto plain = sc::parse(tool(), words, lookup({}), sc::Styles{.color_out = true, .color_err = false});
    EXPECT_EQ(std::get<sc::ParseExit>(plain).err.find('\x1b'), std::string::npos);
    auto styled = sc::parse(tool(), words, lookup({}), sc::Styles{.color_out = false, .color_err = true});
    EXPECT_TRUE(
        std::get<sc::ParseExit>(styled).err.starts_with("\x1b[1m\x1b[31merror:\x1b[0m unexpected argument '"
                                                        "\x1b[33m--nosuch\x1b[0m' found"))
        << std::get<sc::ParseExit>(styled).err;
}

TEST(CliSuggest, ClosestCandidate) {
    struct Case {
        std::string word;
        std::vector<std::string> candidates;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"lst", {"auth", "list", "board"}, "list"},
        {"isue", {"issue", "user"}, "issue"},
        {"json", {"config", "instance"}, std::nullopt},
        {"zzz", {"auth", "list"}, std::nullopt},
        {"", {"auth"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(sc::closest(c.word, c.candidates), c.expected);
    }
    EXPECT_DOUBLE_EQ(sc::similarity("same", "same"), 1.0);
    EXPECT_NEAR(sc::similarity("martha", "marhta"), 0.944, 0.001);
}

TEST(CliUsageExit, PlainMessage) {
    sc::ParseExit exit = sc::usage_exit("the subcommand 'x' wasn't recognized");
    EXPECT_EQ(exit.status, 2);
    EXPECT_EQ(exit.out, "");
    EXPECT_EQ(exit.err, "error: the subcommand 'x' wasn't recognized\n");
}

}  // namespace
