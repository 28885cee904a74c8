#include <gtest/gtest.h>

#include <build/version.hpp>
#include <cli/cli.hpp>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Env = std::map<std::string, std::string>;

support::args::EnvLookup lookup(const Env& env) {
    return [env](std::string_view name) -> std::optional<std::string> {
        auto found = env.find(std::string(name));
        if (found == env.end()) {
            return std::nullopt;
        }
        return found->second;
    };
}

std::variant<cli::Cli, support::args::ParseExit> run(std::vector<std::string> words, const Env& env = {}) {
    words.insert(words.begin(), "ov");
    return cli::try_parse(std::move(words), lookup(env));
}

// The first line of a usage error, without "error: ".
std::string error_line(const support::args::ParseExit& exit) {
    std::string line = exit.err.substr(0, exit.err.find('\n'));
    return line.starts_with("error: ") ? line.substr(7) : line;
}

template <class T, class Variant>
const T& alternative(const Variant& variant) {
    static const T empty{};
    const T* found = std::get_if<T>(&variant);
    EXPECT_NE(found, nullptr) << "unexpected alternative " << variant.index();
    return found != nullptr ? *found : empty;
}

struct ParseCase {
    std::string name;
    std::vector<std::string> args;
    Env env;
    std::function<void(const cli::Cli&)> check;
};

void run_parse_cases(const std::vector<ParseCase>& cases) {
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = run(c.args, c.env);
        if (auto* exit = std::get_if<support::args::ParseExit>(&result)) {
            ADD_FAILURE() << "parse ended with status " << exit->status << "\n" << exit->out << exit->err;
            continue;
        }
        c.check(std::get<cli::Cli>(result));
    }
}

const cli::ListArgs& list_args(const cli::Cli& cli) { return alternative<cli::ListArgs>(cli.subcommand); }

const cli::IssueCommands& issue(const cli::Cli& cli) {
    return alternative<cli::IssueCommands>(cli.subcommand);
}

TEST(CliGlobals, MergeBySourceAndDepth) {
    run_parse_cases({
        {"-v at two levels is not added up",
         {"-v", "list", "-v"},
         {},
         [](const cli::Cli& c) { EXPECT_EQ(c.verbose, 1); }},
        {"-vv before the command", {"-vv", "list"}, {}, [](const cli::Cli& c) { EXPECT_EQ(c.verbose, 2); }},
        {"-vvv after the command", {"list", "-vvv"}, {}, [](const cli::Cli& c) { EXPECT_EQ(c.verbose, 3); }},
        {"a deeper -vvv beats a shallower -v",
         {"-v", "issue", "inspect", "A-1", "-vvv"},
         {},
         [](const cli::Cli& c) { EXPECT_EQ(c.verbose, 3); }},
        {"the deepest instance wins",
         {"--instance", "a", "list", "--instance", "b"},
         {},
         [](const cli::Cli& c) { EXPECT_EQ(c.instance, "b"); }},
        {"the environment fills in",
         {"list"},
         {{"ORVANTA_INSTANCE", "x"}},
         [](const cli::Cli& c) { EXPECT_EQ(c.instance, "x"); }},
        {"a deeper command-line value beats the environment",
         {"list", "--instance", "y"},
         {{"ORVANTA_INSTANCE", "x"}},
         [](const cli::Cli& c) { EXPECT_EQ(c.instance, "y"); }},
        {"a shallower command-line value beats the deeper environment",
         {"--instance", "y", "list"},
         {{"ORVANTA_INSTANCE", "x"}},
         [](const cli::Cli& c) { EXPECT_EQ(c.instance, "y"); }},
        {"a root value survives three levels of environment",
         {"--instance", "y", "issue", "tag", "add", "A-1", "t"},
         {{"ORVANTA_INSTANCE", "x"}},
         [](const cli::Cli& c) { EXPECT_EQ(c.instance, "y"); }},
        {"an empty instance variable counts as given",
         {"list"},
         {{"ORVANTA_INSTANCE", ""}},
         [](const cli::Cli& c) { EXPECT_EQ(c.instance, std::optional<std::string>("")); }},
        {"nothing given leaves both absent",
         {"list"},
         {},
         [](const cli::Cli& c) {
             EXPECT_FALSE(c.config.has_value());
             EXPECT_FALSE(c.instance.has_value());
             EXPECT_FALSE(c.quiet);
             EXPECT_FALSE(c.dry_run);
             EXPECT_EQ(c.verbose, 0);
         }},
        {"config from the environment",
         {"list"},
         {{"ORVANTA_CONFIG", "env.yml"}},
         [](const cli::Cli& c) { EXPECT_EQ(c.config, std::filesystem::path("env.yml")); }},
        {"config joined with =",
         {"--config=x.yml", "list"},
         {{"ORVANTA_CONFIG", "env.yml"}},
         [](const cli::Cli& c) { EXPECT_EQ(c.config, std::filesystem::path("x.yml")); }},
        {"combined short flags",
         {"-qv", "search", "word"},
         {},
         [](const cli::Cli& c) {
             EXPECT_TRUE(c.quiet);
             EXPECT_EQ(c.verbose, 1);
         }},
        {"quiet after a leaf",
         {"board", "list", "--quiet"},
         {},
         [](const cli::Cli& c) { EXPECT_TRUE(c.quiet); }},
        {"dry-run after a leaf",
         {"issue", "delete", "A-1", "--dry-run"},
         {},
         [](const cli::Cli& c) { EXPECT_TRUE(c.dry_run); }},
    });
}

TEST(CliGlobals, VerboseCountSaturatesAt255) {
    std::vector<std::string> args(300, "-v");
    args.push_back("list");
    auto result = run(args);
    ASSERT_TRUE(std::holds_alternative<cli::Cli>(result));
    EXPECT_EQ(std::get<cli::Cli>(result).verbose, 255);

    auto clustered = run({"list", "-" + std::string(300, 'v')});
    ASSERT_TRUE(std::holds_alternative<cli::Cli>(clustered));
    EXPECT_EQ(std::get<cli::Cli>(clustered).verbose, 255);
}

TEST(CliGlobals, ListQueryShortFormAndUpdateDryRun) {
    run_parse_cases({
        {"-q inside list is the query",
         {"list", "-q", "#Unresolved"},
         {},
         [](const cli::Cli& c) {
             EXPECT_FALSE(c.quiet);
             EXPECT_EQ(list_args(c).query, "#Unresolved");
         }},
        {"-q joined to its value",
         {"list", "-qfoo"},
         {},
         [](const cli::Cli& c) { EXPECT_EQ(list_args(c).query, "foo"); }},
        {"-q before list is quiet",
         {"-q", "list"},
         {},
         [](const cli::Cli& c) {
             EXPECT_TRUE(c.quiet);
             EXPECT_FALSE(list_args(c).query.has_value());
         }},
        {"--quiet inside list", {"list", "--quiet"}, {}, [](const cli::Cli& c) { EXPECT_TRUE(c.quiet); }},
        {"-q inside search is quiet",
         {"search", "-q", "word"},
         {},
         [](const cli::Cli& c) {
             EXPECT_TRUE(c.quiet);
             EXPECT_EQ(alternative<cli::SearchArgs>(c.subcommand).query, std::vector<std::string>{"word"});
         }},
        {"global --dry-run before update",
         {"--dry-run", "update"},
         {},
         [](const cli::Cli& c) {
             EXPECT_TRUE(c.dry_run);
             EXPECT_TRUE(alternative<cli::UpdateArgs>(c.subcommand).dry_run);
         }},
        {"update's own --dry-run",
         {"update", "--dry-run", "--force"},
         {},
         [](const cli::Cli& c) {
             EXPECT_TRUE(c.dry_run);
             const auto& update = alternative<cli::UpdateArgs>(c.subcommand);
             EXPECT_TRUE(update.dry_run);
             EXPECT_TRUE(update.force);
         }},
        {"update without dry run",
         {"update", "--url", "https://x"},
         {},
         [](const cli::Cli& c) {
             EXPECT_FALSE(c.dry_run);
             const auto& update = alternative<cli::UpdateArgs>(c.subcommand);
             EXPECT_FALSE(update.dry_run);
             EXPECT_EQ(update.url, "https://x");
         }},
    });
}

TEST(CliGeneral, ArgumentRecords) {
    run_parse_cases({
        {"list defaults",
         {"list"},
         {},
         [](const cli::Cli& c) {
             const auto& a = list_args(c);
             EXPECT_EQ(a.group_by, cli::ListGroupBy::project);
             EXPECT_FALSE(a.top || a.skip || a.query || a.sprint || a.assignee || a.issue_type);
             EXPECT_FALSE(a.all || a.include_resolved || a.custom_fields || a.json);
         }},
        {"list filters",
         {"list", "-s", "S 1", "-a", "me", "-t", "Bug", "--include-resolved", "--custom-fields", "--json",
          "--group-by", "none", "--skip", "5"},
         {},
         [](const cli::Cli& c) {
             const auto& a = list_args(c);
             EXPECT_EQ(a.sprint, "S 1");
             EXPECT_EQ(a.assignee, "me");
             EXPECT_EQ(a.issue_type, "Bug");
             EXPECT_EQ(a.skip, 5u);
             EXPECT_EQ(a.group_by, cli::ListGroupBy::none);
             EXPECT_TRUE(a.include_resolved && a.custom_fields && a.json);
         }},
        {"hidden --all",
         {"list", "--all"},
         {},
         [](const cli::Cli& c) {
             EXPECT_TRUE(list_args(c).all);
             EXPECT_FALSE(list_args(c).top.has_value());
         }},
        {"query with top",
         {"list", "--query", "x", "--top", "5"},
         {},
         [](const cli::Cli& c) {
             EXPECT_EQ(list_args(c).query, "x");
             EXPECT_EQ(list_args(c).top, 5u);
         }},
        {"top 0", {"list", "--top", "0"}, {}, [](const cli::Cli& c) { EXPECT_EQ(list_args(c).top, 0u); }},
        {"top with +",
         {"list", "--top", "+7"},
         {},
         [](const cli::Cli& c) { EXPECT_EQ(list_args(c).top, 7u); }},
        {"top at the maximum",
         {"list", "--top=4294967295"},
         {},
         [](const cli::Cli& c) { EXPECT_EQ(list_args(c).top, 4294967295u); }},
        {"user list defaults",
         {"user", "list"},
         {},
         [](const cli::Cli& c) {
             const auto& a = alternative<cli::UserListArgs>(alternative<cli::UserCommands>(c.subcommand));
             EXPECT_EQ(a.top, 50u);
             EXPECT_FALSE(a.query.has_value());
         }},
        {"user list options",
         {"user", "list", "--top", "5", "--query", "ann"},
         {},
         [](const cli::Cli& c) {
             const auto& a = alternative<cli::UserListArgs>(alternative<cli::UserCommands>(c.subcommand));
             EXPECT_EQ(a.top, 5u);
             EXPECT_EQ(a.query, "ann");
         }},
        {"search words and top",
         {"search", "login", "page", "broken", "--top", "3"},
         {},
         [](const cli::Cli& c) {
             const auto& a = alternative<cli::SearchArgs>(c.subcommand);
             EXPECT_EQ(a.query, (std::vector<std::string>{"login", "page", "broken"}));
             EXPECT_EQ(a.top, 3u);
         }},
        {"work add",
         {"work", "add", "ABC-1", "30", "fixed", "the", "build"},
         {},
         [](const cli::Cli& c) {
             const auto& a = alternative<cli::WorkAddArgs>(alternative<cli::WorkCommands>(c.subcommand));
             EXPECT_EQ(a.issue_id, "ABC-1");
             EXPECT_EQ(a.minutes, 30u);
             EXPECT_EQ(a.description, (std::vector<std::string>{"fixed", "the", "build"}));
         }},
        {"words after -- are positional",
         {"work", "add", "ABC-1", "30", "--", "-x", "--json"},
         {},
         [](const cli::Cli& c) {
             const auto& a = alternative<cli::WorkAddArgs>(alternative<cli::WorkCommands>(c.subcommand));
             EXPECT_EQ(a.description, (std::vector<std::string>{"-x", "--json"}));
             EXPECT_FALSE(a.json);
         }},
        {"work delete",
         {"work", "delete", "A-1", "W-2", "-y", "--json"},
         {},
         [](const cli::Cli& c) {
             const auto& a = alternative<cli::WorkDeleteArgs>(alternative<cli::WorkCommands>(c.subcommand));
             EXPECT_EQ(a.work_id, "W-2");
             EXPECT_TRUE(a.yes && a.json);
         }},
        {"work check",
         {"work", "check", "--date", "2024-01-02"},
         {},
         [](const cli::Cli& c) {
             const auto& a = alternative<cli::WorkCheckArgs>(alternative<cli::WorkCommands>(c.subcommand));
             EXPECT_EQ(a.date, "2024-01-02");
         }},
        {"auth logout without a name",
         {"auth", "logout"},
         {},
         [](const cli::Cli& c) {
             const auto& a = alternative<cli::AuthLogoutArgs>(alternative<cli::AuthCommands>(c.subcommand));
             EXPECT_FALSE(a.name.has_value());
             EXPECT_FALSE(a.force);
         }},
        {"auth logout with a name",
         {"auth", "logout", "old", "--force"},
         {},
         [](const cli::Cli& c) {
             const auto& a = alternative<cli::AuthLogoutArgs>(alternative<cli::AuthCommands>(c.subcommand));
             EXPECT_EQ(a.name, "old");
             EXPECT_TRUE(a.force);
         }},
        {"auth login",
         {"auth", "login", "--base-url", "https://x"},
         {},
         [](const cli::Cli& c) {
             EXPECT_EQ(alternative<cli::AuthLoginArgs>(alternative<cli::AuthCommands>(c.subcommand)).base_url,
                       "https://x");
         }},
        {"config set keeps the space",
         {"config", "set", "board", "Team Board"},
         {},
         [](const cli::Cli& c) {
             const auto& a = alternative<cli::ConfigSetArgs>(alternative<cli::ConfigCommands>(c.subcommand));
             EXPECT_EQ(a.key, "board");
             EXPECT_EQ(a.value, "Team Board");
         }},
        {"config set any key",
         {"config", "set", "nosuchkey", "x"},
         {},
         [](const cli::Cli& c) {
             EXPECT_EQ(alternative<cli::ConfigSetArgs>(alternative<cli::ConfigCommands>(c.subcommand)).key,
                       "nosuchkey");
         }},
        {"config show",
         {"config", "show"},
         {},
         [](const cli::Cli& c) {
             EXPECT_TRUE(
                 std::holds_alternative<cli::ConfigShow>(alternative<cli::ConfigCommands>(c.subcommand)));
         }},
        {"config view",
         {"config", "view"},
         {},
         [](const cli::Cli& c) {
             EXPECT_TRUE(
                 std::holds_alternative<cli::ConfigView>(alternative<cli::ConfigCommands>(c.subcommand)));
         }},
        {"sprint current",
         {"sprint", "current", "--board", "B"},
         {},
         [](const cli::Cli& c) {
             EXPECT_EQ(
                 alternative<cli::SprintCurrentArgs>(alternative<cli::SprintCommands>(c.subcommand)).board,
                 "B");
         }},
        {"project states",
         {"project", "states", "ABC", "--json"},
         {},
         [](const cli::Cli& c) {
             const auto& a =
                 alternative<cli::ProjectStatesArgs>(alternative<cli::ProjectCommands>(c.subcommand));
             EXPECT_EQ(a.short_name, "ABC");
             EXPECT_TRUE(a.json);
         }},
        {"open",
         {"open", "A-1", "--browser"},
         {},
         [](const cli::Cli& c) { EXPECT_TRUE(alternative<cli::OpenArgs>(c.subcommand).browser); }},
        {"completions",
         {"completions", "zsh"},
         {},
         [](const cli::Cli& c) {
             EXPECT_EQ(alternative<cli::CompletionsArgs>(c.subcommand).shell, support::args::Shell::zsh);
         }},
    });
}

TEST(CliIssue, ArgumentRecords) {
    run_parse_cases({
        {"link default type",
         {"issue", "link", "ABC-1", "ABC-2"},
         {},
         [](const cli::Cli& c) {
             const auto& a = alternative<cli::IssueLink>(issue(c)).args;
             EXPECT_EQ(a.issue_id, "ABC-1");
             EXPECT_EQ(a.target_id, "ABC-2");
             EXPECT_EQ(a.link_type, "relates");
         }},
        {"unlink with a type between the positionals",
         {"issue", "unlink", "ABC-1", "--type", "depends on", "ABC-2"},
         {},
         [](const cli::Cli& c) {
             const auto& a = alternative<cli::IssueUnlink>(issue(c)).args;
             EXPECT_EQ(a.link_type, "depends on");
             EXPECT_EQ(a.target_id, "ABC-2");
         }},
        {"comment words",
         {"issue", "comment", "ABC-1", "looks", "good", "to", "me"},
         {},
         [](const cli::Cli& c) {
             EXPECT_EQ(alternative<cli::IssueCommentArgs>(issue(c)).text,
                       (std::vector<std::string>{"looks", "good", "to", "me"}));
         }},
        {"set-state words",
         {"issue", "set-state", "ABC-1", "In", "Progress"},
         {},
         [](const cli::Cli& c) {
             EXPECT_EQ(alternative<cli::IssueSetStateArgs>(issue(c)).state,
                       (std::vector<std::string>{"In", "Progress"}));
         }},
        {"set-estimation 0",
         {"issue", "set-estimation", "ABC-1", "0"},
         {},
         [](const cli::Cli& c) {
             EXPECT_EQ(alternative<cli::IssueSetEstimationArgs>(issue(c)).minutes, 0u);
         }},
        {"set-estimation maximum",
         {"issue", "set-estimation", "ABC-1", "4294967295"},
         {},
         [](const cli::Cli& c) {
             EXPECT_EQ(alternative<cli::IssueSetEstimationArgs>(issue(c)).minutes, 4294967295u);
         }},
        {"daily-sync bare",
         {"issue", "daily-sync", "ABC-1"},
         {},
         [](const cli::Cli& c) {
             const auto& a = alternative<cli::IssueDailySyncArgs>(issue(c));
             EXPECT_FALSE(a.minutes || a.comment || a.state || a.work);
         }},
        {"daily-sync full",
         {"issue", "daily-sync", "ABC-1", "--minutes", "15", "--comment", "c", "--state", "Done", "--work",
          "w"},
         {},
         [](const cli::Cli& c) {
             const auto& a = alternative<cli::IssueDailySyncArgs>(issue(c));
             EXPECT_EQ(a.minutes, 15u);
             EXPECT_EQ(a.comment, "c");
             EXPECT_EQ(a.state, "Done");
             EXPECT_EQ(a.work, "w");
         }},
        {"apply -c first",
         {"issue", "apply", "-c", "tag wip", "ABC-1", "ABC-2"},
         {},
         [](const cli::Cli& c) {
             const auto& a = alternative<cli::IssueApplyArgs>(issue(c));
             EXPECT_EQ(a.command, "tag wip");
             EXPECT_EQ(a.issue_ids, (std::vector<std::string>{"ABC-1", "ABC-2"}));
         }},
        {"apply --command last",
         {"issue", "apply", "ABC-1", "ABC-2", "--command", "tag wip"},
         {},
         [](const cli::Cli& c) {
             const auto& a = alternative<cli::IssueApplyArgs>(issue(c));
             EXPECT_EQ(a.command, "tag wip");
             EXPECT_EQ(a.issue_ids, (std::vector<std::string>{"ABC-1", "ABC-2"}));
         }},
        {"sprint set",
         {"issue", "sprint", "set", "ABC-1", "ABC-2"},
         {},
         [](const cli::Cli& c) {
             const auto& a =
                 alternative<cli::IssueSprintSetArgs>(alternative<cli::IssueSprintCommands>(issue(c)));
             EXPECT_EQ(a.issue_ids.size(), 2u);
             EXPECT_FALSE(a.board || a.sprint);
         }},
        {"delete -y",
         {"issue", "delete", "ABC-1", "-y"},
         {},
         [](const cli::Cli& c) { EXPECT_TRUE(alternative<cli::IssueDeleteArgs>(issue(c)).yes); }},
        {"delete --yes",
         {"issue", "delete", "ABC-1", "--yes"},
         {},
         [](const cli::Cli& c) { EXPECT_TRUE(alternative<cli::IssueDeleteArgs>(issue(c)).yes); }},
        {"attachment get",
         {"issue", "attachment", "get", "ABC-1", "log.txt"},
         {},
         [](const cli::Cli& c) {
             const auto& a = alternative<cli::IssueAttachmentGetArgs>(
                 alternative<cli::IssueAttachmentCommands>(issue(c)));
             EXPECT_EQ(a.name, "log.txt");
             EXPECT_FALSE(a.output.has_value());
         }},
        {"attachment add",
         {"issue", "attachment", "add", "ABC-1", "dir/f.txt"},
         {},
         [](const cli::Cli& c) {
             EXPECT_EQ(
                 alternative<cli::IssueAttachmentAddArgs>(alternative<cli::IssueAttachmentCommands>(issue(c)))
                     .file,
                 std::filesystem::path("dir/f.txt"));
         }},
        {"empty tag",
         {"issue", "tag", "add", "ABC-1", ""},
         {},
         [](const cli::Cli& c) {
             EXPECT_EQ(alternative<cli::IssueTagAddArgs>(alternative<cli::IssueTagCommands>(issue(c))).tag,
                       "");
         }},
        {"update with nothing",
         {"issue", "update", "ABC-1"},
         {},
         [](const cli::Cli& c) {
             const auto& a = alternative<cli::IssueUpdateArgs>(issue(c));
             EXPECT_FALSE(a.summary || a.description || a.state || a.priority || a.issue_type || a.assignee);
         }},
        {"update with an empty summary",
         {"issue", "update", "ABC-1", "--summary", ""},
         {},
         [](const cli::Cli& c) {
             EXPECT_EQ(alternative<cli::IssueUpdateArgs>(issue(c)).summary, std::optional<std::string>(""));
         }},
        {"create",
         {"issue", "create", "--project", "ABC", "--summary", "S", "--type", "Bug", "--json"},
         {},
         [](const cli::Cli& c) {
             const auto& a = alternative<cli::IssueCreateArgs>(issue(c));
             EXPECT_EQ(a.project, "ABC");
             EXPECT_EQ(a.issue_type, "Bug");
             EXPECT_TRUE(a.json);
         }},
    });
}

struct ErrorCase {
    std::string name;
    std::vector<std::string> args;
    Env env;
    std::string message;  // the first line, without "error: "
};

void run_error_cases(const std::vector<ErrorCase>& cases) {
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = run(c.args, c.env);
        auto* exit = std::get_if<support::args::ParseExit>(&result);
        ASSERT_NE(exit, nullptr);
        EXPECT_EQ(exit->status, 2);
        EXPECT_EQ(exit->out, "");
        EXPECT_EQ(error_line(*exit), c.message);
    }
}

TEST(CliUsageErrors, GlobalOptions) {
    run_error_cases({
        {"instance twice at one level",
         {"--instance", "a", "--instance", "b", "list"},
         {},
         "the argument '--instance <INSTANCE>' cannot be used multiple times"},
        {"quiet twice",
         {"list", "--quiet", "--quiet"},
         {},
         "the argument '--quiet' cannot be used multiple times"},
        {"empty config option",
         {"--config", "", "list"},
         {},
         "a value is required for '--config <CONFIG>' but none was supplied"},
        {"empty config variable",
         {"list"},
         {{"ORVANTA_CONFIG", ""}},
         "a value is required for '--config <CONFIG>' but none was supplied"},
        {"empty config variable with no argument",
         {},
         {{"ORVANTA_CONFIG", ""}},
         "a value is required for '--config <CONFIG>' but none was supplied"},
        {"version below the root", {"list", "--version"}, {}, "unexpected argument '--version' found"},
        {"-V below the root", {"list", "-V"}, {}, "unexpected argument '-V' found"},
        {"invalid UTF-8 instance",
         {"--instance", "\xff", "list"},
         {},
         "invalid UTF-8 was detected in one or more arguments"},
        {"invalid UTF-8 instance variable",
         {"list"},
         {{"ORVANTA_INSTANCE", "a\xc3"}},
         "invalid UTF-8 was detected in one or more arguments"},
    });
}

TEST(CliUsageErrors, GroupsWithoutSubcommand) {
    run_error_cases({
        {"-v alone", {"-v"}, {}, "'ov' requires a subcommand but one was not provided"},
        {"root with the instance variable",
         {},
         {{"ORVANTA_INSTANCE", "x"}},
         "'ov' requires a subcommand but one was not provided"},
        {"auth -v", {"auth", "-v"}, {}, "'ov auth' requires a subcommand but one was not provided"},
        {"auth with the config variable",
         {"auth"},
         {{"ORVANTA_CONFIG", "c.yml"}},
         "'ov auth' requires a subcommand but one was not provided"},
        {"issue --dry-run",
         {"issue", "--dry-run"},
         {},
         "'ov issue' requires a subcommand but one was not provided"},
        {"issue tag --json", {"issue", "tag", "--json"}, {}, "unexpected argument '--json' found"},
        {"work --json", {"work", "--json"}, {}, "unexpected argument '--json' found"},
        {"unknown subcommand", {"lst"}, {}, "unrecognized subcommand 'lst'"},
        {"unknown issue subcommand", {"issue", "nosuch"}, {}, "unrecognized subcommand 'nosuch'"},
        {"help with an unknown path", {"help", "nosuch"}, {}, "unrecognized subcommand 'nosuch'"},
        {"help with an unknown nested path",
         {"help", "issue", "tag", "nosuch"},
         {},
         "unrecognized subcommand 'nosuch'"},
    });
}

TEST(CliUsageErrors, CommandArguments) {
    run_error_cases({
        {"query with sprint",
         {"list", "--query", "x", "--sprint", "y"},
         {},
         "the argument '--query <QUERY>' cannot be used with '--sprint <SPRINT>'"},
        {"sprint with -q",
         {"list", "--sprint", "y", "-q", "x"},
         {},
         "the argument '--sprint <SPRINT>' cannot be used with '--query <QUERY>'"},
        {"assignee with query",
         {"list", "-a", "me", "--query", "x"},
         {},
         "the argument '--assignee <ASSIGNEE>' cannot be used with '--query <QUERY>'"},
        {"query with type",
         {"list", "--query", "x", "-t", "Bug"},
         {},
         "the argument '--query <QUERY>' cannot be used with '--type <ISSUE_TYPE>'"},
        {"all with top",
         {"list", "--all", "--top", "10"},
         {},
         "the argument '--all' cannot be used with '--top <TOP>'"},
        {"skip with all",
         {"list", "--skip", "1", "--all"},
         {},
         "the argument '--skip <SKIP>' cannot be used with '--all'"},
        {"-q without a value",
         {"list", "-q"},
         {},
         "a value is required for '--query <QUERY>' but none was supplied"},
        {"query followed by an option",
         {"list", "--query", "--json"},
         {},
         "a value is required for '--query <QUERY>' but none was supplied"},
        {"group-by case",
         {"list", "--group-by", "Project"},
         {},
         "invalid value 'Project' for '--group-by <GROUP_BY>'"},
        {"group-by without a value",
         {"list", "--group-by"},
         {},
         "a value is required for '--group-by <GROUP_BY>' but none was supplied"},
        {"top too large",
         {"list", "--top", "4294967296"},
         {},
         "invalid value '4294967296' for '--top <TOP>': 4294967296 is not in 0..=4294967295"},
        {"top negative",
         {"list", "--top=-1"},
         {},
         "invalid value '-1' for '--top <TOP>': -1 is not in 0..=4294967295"},
        {"top negative as the next word",
         {"list", "--top", "-1"},
         {},
         "a value is required for '--top <TOP>' but none was supplied"},
        {"top not a number",
         {"list", "--top", "ten"},
         {},
         "invalid value 'ten' for '--top <TOP>': invalid digit found in string"},
        {"top empty",
         {"list", "--top", ""},
         {},
         "invalid value '' for '--top <TOP>': cannot parse integer from empty string"},
        {"top with a fraction",
         {"search", "x", "--top", "1.5"},
         {},
         "invalid value '1.5' for '--top <TOP>': invalid digit found in string"},
        {"minutes not a number",
         {"work", "add", "ABC-1", "thirty", "fixed"},
         {},
         "invalid value 'thirty' for '<MINUTES>': invalid digit found in string"},
        {"estimation too large",
         {"issue", "set-estimation", "ABC-1", "4294967296"},
         {},
         "invalid value '4294967296' for '<MINUTES>': 4294967296 is not in 0..=4294967295"},
        {"estimation far too large",
         {"issue", "set-estimation", "ABC-1", "99999999999999999999"},
         {},
         "invalid value '99999999999999999999' for '<MINUTES>': number too large to fit in target type"},
        {"shell case", {"completions", "Bash"}, {}, "invalid value 'Bash' for '<SHELL>'"},
        {"unknown shell", {"completions", "cmd"}, {}, "invalid value 'cmd' for '<SHELL>'"},
        {"json on config set",
         {"config", "set", "a", "b", "--json"},
         {},
         "unexpected argument '--json' found"},
        {"json on issue delete",
         {"issue", "delete", "ABC-1", "--json"},
         {},
         "unexpected argument '--json' found"},
        {"second name for auth use", {"auth", "use", "a", "b"}, {}, "unexpected argument 'b' found"},
        {"flag with a value",
         {"list", "--json=yes"},
         {},
         "unexpected value 'yes' for '--json' found; no more were expected"},
        {"search -x word", {"search", "-x"}, {}, "unexpected argument '-x' found"},
        {"json twice",
         {"list", "--json", "--json"},
         {},
         "the argument '--json' cannot be used multiple times"},
        {"empty attachment file",
         {"issue", "attachment", "add", "ABC-1", ""},
         {},
         "a value is required for '<FILE>' but none was supplied"},
        {"empty output path",
         {"issue", "attachment", "get", "ABC-1", "log.txt", "--output", ""},
         {},
         "a value is required for '--output <OUTPUT>' but none was supplied"},
        {"invalid UTF-8 issue id",
         {"issue", "inspect", "\xc0\xaf"},
         {},
         "invalid UTF-8 was detected in one or more arguments"},
    });
}

TEST(CliUsageErrors, MissingRequiredArguments) {
    run_error_cases({
        {"auth login", {"auth", "login"}, {}, "the following required arguments were not provided:"},
        {"config set with one word",
         {"config", "set", "token"},
         {},
         "the following required arguments were not provided:"},
        {"work add without description",
         {"work", "add", "ABC-1", "30"},
         {},
         "the following required arguments were not provided:"},
        {"search alone", {"search"}, {}, "the following required arguments were not provided:"},
        {"comment without text",
         {"issue", "comment", "ABC-1"},
         {},
         "the following required arguments were not provided:"},
        {"apply without a command",
         {"issue", "apply", "ABC-1"},
         {},
         "the following required arguments were not provided:"},
        {"create without a summary",
         {"issue", "create", "--project", "ABC"},
         {},
         "the following required arguments were not provided:"},
        {"completions alone", {"completions"}, {}, "the following required arguments were not provided:"},
    });
}

TEST(CliUsageErrors, WholeTexts) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"config", "set", "a", "b", "--json"},
         "error: unexpected argument '--json' found\n\nUsage: ov config set [OPTIONS] <KEY> <VALUE>\n\n"
         "For more information, try '--help'.\n"},
        {{"completions", "Bash"},
         "error: invalid value 'Bash' for '<SHELL>'\n  [possible values: bash, elvish, fish, powershell, "
         "zsh]\n\n"
         "  tip: a similar value exists: 'bash'\n\nUsage: ov completions [OPTIONS] <SHELL>\n\n"
         "For more information, try '--help'.\n"},
        {{"lst"},
         "error: unrecognized subcommand 'lst'\n\n  tip: a similar subcommand exists: 'list'\n\n"
         "Usage: ov [OPTIONS] <COMMAND>\n\nFor more information, try '--help'.\n"},
        {{"list", "--jsn"},
         "error: unexpected argument '--jsn' found\n\n  tip: a similar argument exists: '--json'\n\n"
         "Usage: ov list [OPTIONS]\n\nFor more information, try '--help'.\n"},
        {{"issue", "create", "--summary", "s"},
         "error: the following required arguments were not provided:\n  --project <PROJECT>\n\n"
         "Usage: ov issue create --project <PROJECT> --summary <SUMMARY>\n\nFor more information, try "
         "'--help'.\n"},
        {{"auth", "-v"},
         "error: 'ov auth' requires a subcommand but one was not provided\n"
         "  [subcommands: login, list, use, logout, verify, help]\n\nUsage: ov auth [OPTIONS] <COMMAND>\n\n"
         "For more information, try '--help'.\n"},
        {{"work", "add", "A-1", "3", "-x"},
         "error: unexpected argument '-x' found\n\n  tip: to pass '-x' as a value, use '-- -x'\n\n"
         "Usage: ov work add [OPTIONS] <ISSUE_ID> <MINUTES> <DESCRIPTION>...\n\n"
         "For more information, try '--help'.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        auto result = run(c.args);
        auto* exit = std::get_if<support::args::ParseExit>(&result);
        ASSERT_NE(exit, nullptr);
        EXPECT_EQ(exit->err, c.err);
    }
}

// What the help of `path` says when asked for with `--help`.
std::string long_help_of(std::vector<std::string> path) {
    path.push_back("--help");
    auto result = run(path);
    auto* exit = std::get_if<support::args::ParseExit>(&result);
    return exit != nullptr ? exit->out : "";
}

TEST(CliHelp, WaysOfAskingAgree) {
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::vector<std::string> same_as;  // command path whose --help gives the same text
    };
    const std::vector<Case> cases = {
        {"help list", {"help", "list"}, {"list"}},
        {"help issue sprint set", {"help", "issue", "sprint", "set"}, {"issue", "sprint", "set"}},
        {"issue help tag", {"issue", "help", "tag"}, {"issue", "tag"}},
        {"help alone", {"help"}, {}},
        {"help with -h after the path", {"issue", "attachment", "get", "-h"}, {"issue", "attachment", "get"}},
        {"help despite an empty config variable", {"--help"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = run(c.args, {{"ORVANTA_CONFIG", ""}});
        auto* exit = std::get_if<support::args::ParseExit>(&result);
        ASSERT_NE(exit, nullptr);
        EXPECT_EQ(exit->status, 0);
        EXPECT_EQ(exit->err, "");
        EXPECT_EQ(exit->out, long_help_of(c.same_as));
        EXPECT_TRUE(exit->out.find("Usage: ov") != std::string::npos);
    }
}

TEST(CliHelp, ListHelpForms) {
    auto short_result = run({"list", "-h"});
    const std::string short_help = std::get<support::args::ParseExit>(short_result).out;
    const std::string long_help = long_help_of({"list"});
    EXPECT_NE(short_help, long_help);
    EXPECT_EQ(short_help.find("--all"), std::string::npos);
    EXPECT_EQ(long_help.find("--all"), std::string::npos);
    EXPECT_NE(short_help.find("[default: project] [possible values: project, none]"), std::string::npos);
    EXPECT_EQ(short_help.find("Preserve the server's response order"), std::string::npos);
    EXPECT_NE(long_help.find("- none:    Preserve the server's response order; no grouping\n"),
              std::string::npos);
    EXPECT_NE(short_help.find("-h, --help                 Print help (see more with '--help')\n"),
              std::string::npos);
    EXPECT_NE(long_help.find("Print help (see a summary with '-h')\n"), std::string::npos);
    EXPECT_NE(long_help_of({"user", "list"}).find("[default: 50]"), std::string::npos);
}

TEST(CliHelp, RootHelpText) {
    const std::string help = long_help_of({});
    EXPECT_TRUE(
        help.starts_with("Command-line interface for YouTrack\n\nUsage: ov [OPTIONS] <COMMAND>\n\nCommands:\n"
                         "  auth         Authenticate against a YouTrack instance\n"
                         "  list         List issues with optional filters\n"))
        << help;
    EXPECT_NE(
        help.find("  update       Replace the running binary with the latest from the Generic Package "
                  "registry\n  help         Print this message or the help of the given subcommand(s)\n"),
        std::string::npos)
        << help;
    EXPECT_NE(
        help.find("  -v, --verbose...           Verbosity: -v = info, -vv = debug, -vvv = trace. `OV_LOG` "
                  "overrides\n                             this\n"),
        std::string::npos)
        << help;
    EXPECT_TRUE(help.ends_with(
        "  -h, --help                 Print help\n  -V, --version              Print version\n"))
        << help;
}

TEST(CliHelp, GroupAloneGoesToStandardError) {
    for (const std::vector<std::string>& path :
         std::vector<std::vector<std::string>>{{},
                                               {"auth"},
                                               {"-v", "auth"},
                                               {"config"},
                                               {"work"},
                                               {"board"},
                                               {"issue"},
                                               {"issue", "sprint"},
                                               {"issue", "tag"},
                                               {"issue", "attachment"}}) {
        SCOPED_TRACE(path.empty() ? "ov" : path.back());
        auto result = run(path);
        auto* exit = std::get_if<support::args::ParseExit>(&result);
        ASSERT_NE(exit, nullptr);
        EXPECT_EQ(exit->status, 2);
        EXPECT_EQ(exit->out, "");
        std::vector<std::string> command_path;
        for (const std::string& word : path) {
            if (word != "-v") {
                command_path.push_back(word);
            }
        }
        EXPECT_EQ(exit->err, long_help_of(command_path));
    }
}

TEST(CliVersion, OnlyAtTheRoot) {
    const std::string expected = std::string("ov ") + build::k_version_text + "\n";
    for (const char* flag : {"--version", "-V"}) {
        SCOPED_TRACE(flag);
        auto result = run({flag}, {{"ORVANTA_CONFIG", ""}});
        auto* exit = std::get_if<support::args::ParseExit>(&result);
        ASSERT_NE(exit, nullptr);
        EXPECT_EQ(exit->status, 0);
        EXPECT_EQ(exit->out, expected);
        EXPECT_EQ(exit->err, "");
    }
}

TEST(CliDefinition, TreeForCompletions) {
    const support::args::Command root = cli::Cli::command();
    EXPECT_TRUE(root.finalized);
    std::vector<std::string> names;
    for (const auto& sub : root.subcommands) {
        names.push_back(sub.name);
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"auth", "list", "board", "sprint", "issue", "config", "work", "user",
                                        "project", "open", "search", "completions", "update", "help"}));
    const support::args::Command* list = support::args::find_subcommand(root, "list");
    ASSERT_NE(list, nullptr);
    auto arg = [](const support::args::Command& command, std::string_view id) -> const support::args::Arg* {
        for (const auto& a : command.args) {
            if (a.id == id) {
                return &a;
            }
        }
        return nullptr;
    };
    ASSERT_NE(arg(*list, "quiet"), nullptr);
    EXPECT_FALSE(arg(*list, "quiet")->short_name.has_value());
    EXPECT_EQ(arg(*list, "query")->short_name, 'q');
    EXPECT_TRUE(arg(*list, "all")->hidden);
    EXPECT_EQ(arg(*list, "version"), nullptr);
    const support::args::Command* update = support::args::find_subcommand(root, "update");
    ASSERT_NE(update, nullptr);
    EXPECT_FALSE(arg(*update, "dry_run")->global);
    EXPECT_EQ(arg(*update, "dry_run")->help, "Print what would happen without downloading or replacing");
    const support::args::Command* issue_cmd = support::args::find_subcommand(root, "issue");
    ASSERT_NE(issue_cmd, nullptr);
    const support::args::Command* attachment = support::args::find_subcommand(*issue_cmd, "attachment");
    ASSERT_NE(attachment, nullptr);
    const support::args::Command* add = support::args::find_subcommand(*attachment, "add");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(arg(*add, "file")->kind, support::args::ValueKind::path);
    EXPECT_EQ(arg(*add, "config")->kind, support::args::ValueKind::path);
    EXPECT_EQ(support::args::find_subcommand(*attachment, "help")->kind, support::args::CommandKind::help);
}

}  // namespace

namespace {

support::args::LevelMatches root_level() {
    support::args::LevelMatches level{.name = "ov", .args = {}};
    for (const char* id : {"quiet", "dry_run", "verbose"}) {
        level.args.emplace_back(id, support::args::ArgValue{});
    }
    return level;
}

TEST(CliReader, MatchesThatDisagreeWithTheDefinition) {
    struct Case {
        std::string name;
        std::vector<support::args::LevelMatches> levels;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"no subcommand", {root_level()}, "error: a subcommand is required but one was not provided\n"},
        {"unknown subcommand",
         {root_level(), {.name = "nosuch", .args = {}}},
         "error: the subcommand 'nosuch' wasn't recognized\n"},
        {"group without its subcommand",
         {root_level(), {.name = "issue", .args = {}}},
         "error: a subcommand is required but one was not provided\n"},
        {"missing flag entry",
         {root_level(), {.name = "board", .args = {}}, {.name = "list", .args = {}}},
         "error: the following required argument was not provided: json\n"},
        {"missing required text",
         {root_level(), {.name = "open", .args = {{"browser", {}}}}},
         "error: the following required argument was not provided: issue_id\n"},
        {"missing root flag",
         {{.name = "ov", .args = {}}},
         "error: the following required argument was not provided: quiet\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = cli::read_cli(support::args::Matches{.levels = c.levels});
        auto* exit = std::get_if<support::args::ParseExit>(&result);
        ASSERT_NE(exit, nullptr);
        EXPECT_EQ(exit->status, 2);
        EXPECT_EQ(exit->err, c.err);
    }
}

}  // namespace
