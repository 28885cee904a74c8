// Building `cli::Cli` from the matches of its definition.
#include <support/platform/startup.hpp>
#include <support/platform/terminal.hpp>

#include <cli/cli.hpp>
#include <cstdlib>
#include <initializer_list>
#include <span>
#include <support/output.hpp>

namespace cli {

namespace {

namespace sc = support::args;
using sc::LevelMatches;
using Path = std::span<const LevelMatches>;

// Reads the values of one level, keeping the first failure.
struct Reader {
    const LevelMatches& level;
    std::optional<support::Error> error{};

    template <class T>
    T keep(support::Result<T> result) {
        if (result) {
            return std::move(*result);
        }
        if (!error) {
            error = std::move(result).error();
        }
        return T{};
    }

    std::string text(std::string_view id) { return keep(sc::get_text(level, id)); }
    std::optional<std::string> optional_text(std::string_view id) { return sc::get_optional_text(level, id); }
    std::filesystem::path path(std::string_view id) { return keep(sc::get_path(level, id)); }
    std::optional<std::filesystem::path> optional_path(std::string_view id) {
        return sc::get_optional_path(level, id);
    }
    std::uint32_t u32(std::string_view id) { return keep(sc::get_u32(level, id)); }
    std::optional<std::uint32_t> optional_u32(std::string_view id) { return sc::get_optional_u32(level, id); }
    std::vector<std::string> list(std::string_view id) { return sc::get_list(level, id); }
    bool flag(std::string_view id) { return keep(sc::get_flag(level, id)); }
    std::uint8_t count(std::string_view id) { return keep(sc::get_count(level, id)); }
};

template <class T>
using Result = support::Result<T>;

support::Error missing_subcommand() {
    return support::make_error("a subcommand is required but one was not provided");
}

// One alternative of a union: the subcommand's name and how to read it from
// the path that starts at that subcommand's level.
template <class Union>
struct Alternative {
    std::string_view name;
    Result<Union> (*read)(Path path);
};

template <class Union>
Result<Union> choose(Path path, std::initializer_list<Alternative<Union>> alternatives) {
    if (path.empty()) {
        return std::unexpected(missing_subcommand());
    }
    for (const Alternative<Union>& alternative : alternatives) {
        if (alternative.name == path.front().name) {
            return alternative.read(path);
        }
    }
    return std::unexpected(
        support::make_error("the subcommand '" + path.front().name + "' wasn't recognized"));
}

// A leaf: its record from its own level.
template <class Union, auto read_record>
Result<Union> leaf(Path path) {
    Reader reader{path.front()};
    auto record = read_record(reader);
    if (reader.error) {
        return std::unexpected(std::move(*reader.error));
    }
    return Union{std::move(record)};
}

// A group: its union from the levels below it.
template <class Union, auto read_union>
Result<Union> group(Path path) {
    auto inner = read_union(path.subspan(1));
    if (!inner) {
        return std::unexpected(std::move(inner).error());
    }
    return Union{std::move(*inner)};
}

template <class Record>
Record no_args(Reader&) {
    return Record{};
}

Result<AuthCommands> read_auth(Path path) {
    using U = AuthCommands;
    return choose<U>(
        path, {
                  {"login", leaf<U, [](Reader& r) { return AuthLoginArgs{.base_url = r.text("base_url")}; }>},
                  {"list", leaf<U, [](Reader& r) { return AuthListArgs{.json = r.flag("json")}; }>},
                  {"use", leaf<U, [](Reader& r) { return AuthUseArgs{.name = r.text("name")}; }>},
                  {"logout", leaf<U,
                                  [](Reader& r) {
                                      return AuthLogoutArgs{.name = r.optional_text("name"),
                                                            .force = r.flag("force")};
                                  }>},
                  {"verify", leaf<U, [](Reader& r) { return AuthVerifyArgs{.json = r.flag("json")}; }>},
              });
}

ListGroupBy group_by_value(Reader& r) {
    return r.text("group_by") == "none" ? ListGroupBy::none : ListGroupBy::project;
}

ListArgs read_list(Reader& r) {
    return ListArgs{.sprint = r.optional_text("sprint"),
                    .assignee = r.optional_text("assignee"),
                    .issue_type = r.optional_text("issue_type"),
                    .query = r.optional_text("query"),
                    .top = r.optional_u32("top"),
                    .skip = r.optional_u32("skip"),
                    .all = r.flag("all"),
                    .include_resolved = r.flag("include_resolved"),
                    .group_by = group_by_value(r),
                    .custom_fields = r.flag("custom_fields"),
                    .json = r.flag("json")};
}

Result<BoardCommands> read_board(Path path) {
    using U = BoardCommands;
    return choose<U>(path,
                     {{"list", leaf<U, [](Reader& r) { return BoardListArgs{.json = r.flag("json")}; }>}});
}

Result<SprintCommands> read_sprint(Path path) {
    using U = SprintCommands;
    return choose<U>(path, {
                               {"list", leaf<U,
                                             [](Reader& r) {
                                                 return SprintListArgs{.board = r.optional_text("board"),
                                                                       .json = r.flag("json")};
                                             }>},
                               {"current", leaf<U,
                                                [](Reader& r) {
                                                    return SprintCurrentArgs{
                                                        .board = r.optional_text("board"),
                                                        .json = r.flag("json")};
                                                }>},
                           });
}

IssueLinkArgs read_link_args(Reader& r) {
    return IssueLinkArgs{.issue_id = r.text("issue_id"),
                         .link_type = r.text("link_type"),
                         .target_id = r.text("target_id"),
                         .json = r.flag("json")};
}

Result<IssueSprintCommands> read_issue_sprint(Path path) {
    using U = IssueSprintCommands;
    return choose<U>(path, {
                               {"show", leaf<U,
                                             [](Reader& r) {
                                                 return IssueSprintShowArgs{.issue_id = r.text("issue_id"),
                                                                            .json = r.flag("json")};
                                             }>},
                               {"set", leaf<U,
                                            [](Reader& r) {
                                                return IssueSprintSetArgs{.issue_ids = r.list("issue_ids"),
                                                                          .board = r.optional_text("board"),
                                                                          .sprint = r.optional_text("sprint"),
                                                                          .json = r.flag("json")};
                                            }>},
                           });
}

Result<IssueTagCommands> read_issue_tag(Path path) {
    using U = IssueTagCommands;
    return choose<U>(path, {
                               {"add", leaf<U,
                                            [](Reader& r) {
                                                return IssueTagAddArgs{.issue_id = r.text("issue_id"),
                                                                       .tag = r.text("tag"),
                                                                       .json = r.flag("json")};
                                            }>},
                               {"remove", leaf<U,
                                               [](Reader& r) {
                                                   return IssueTagRemoveArgs{.issue_id = r.text("issue_id"),
                                                                             .tag = r.text("tag"),
                                                                             .json = r.flag("json")};
                                               }>},
                           });
}

Result<IssueAttachmentCommands> read_issue_attachment(Path path) {
    using U = IssueAttachmentCommands;
    return choose<U>(path, {
                               {"list", leaf<U,
                                             [](Reader& r) {
                                                 return IssueAttachmentListArgs{
                                                     .issue_id = r.text("issue_id"), .json = r.flag("json")};
                                             }>},
                               {"add", leaf<U,
                                            [](Reader& r) {
                                                return IssueAttachmentAddArgs{.issue_id = r.text("issue_id"),
                                                                              .file = r.path("file")};
                                            }>},
                               {"get", leaf<U,
                                            [](Reader& r) {
                                                return IssueAttachmentGetArgs{
                                                    .issue_id = r.text("issue_id"),
                                                    .name = r.text("name"),
                                                    .output = r.optional_path("output")};
                                            }>},
                               {"remove", leaf<U,
                                               [](Reader& r) {
                                                   return IssueAttachmentRemoveArgs{
                                                       .issue_id = r.text("issue_id"),
                                                       .attachment_id = r.text("attachment_id")};
                                               }>},
                           });
}

Result<IssueCommands> read_issue(Path path) {
    using U = IssueCommands;
    return choose<U>(
        path, {
                  {"create", leaf<U,
                                  [](Reader& r) {
                                      return IssueCreateArgs{.project = r.text("project"),
                                                             .summary = r.text("summary"),
                                                             .description = r.optional_text("description"),
                                                             .issue_type = r.optional_text("issue_type"),
                                                             .assignee = r.optional_text("assignee"),
                                                             .json = r.flag("json")};
                                  }>},
                  {"update", leaf<U,
                                  [](Reader& r) {
                                      return IssueUpdateArgs{.issue_id = r.text("issue_id"),
                                                             .summary = r.optional_text("summary"),
                                                             .description = r.optional_text("description"),
                                                             .state = r.optional_text("state"),
                                                             .priority = r.optional_text("priority"),
                                                             .issue_type = r.optional_text("issue_type"),
                                                             .assignee = r.optional_text("assignee"),
                                                             .json = r.flag("json")};
                                  }>},
                  {"delete", leaf<U,
                                  [](Reader& r) {
                                      return IssueDeleteArgs{.issue_id = r.text("issue_id"),
                                                             .yes = r.flag("yes")};
                                  }>},
                  {"comment", leaf<U,
                                   [](Reader& r) {
                                       return IssueCommentArgs{.issue_id = r.text("issue_id"),
                                                               .text = r.list("text"),
                                                               .json = r.flag("json")};
                                   }>},
                  {"inspect", leaf<U,
                                   [](Reader& r) {
                                       return IssueInspectArgs{.issue_id = r.text("issue_id"),
                                                               .json = r.flag("json")};
                                   }>},
                  {"sprint", group<U, read_issue_sprint>},
                  {"tag", group<U, read_issue_tag>},
                  {"link", leaf<U, [](Reader& r) { return IssueLink{.args = read_link_args(r)}; }>},
                  {"unlink", leaf<U, [](Reader& r) { return IssueUnlink{.args = read_link_args(r)}; }>},
                  {"attachment", group<U, read_issue_attachment>},
                  {"apply", leaf<U,
                                 [](Reader& r) {
                                     return IssueApplyArgs{.issue_ids = r.list("issue_ids"),
                                                           .command = r.text("command")};
                                 }>},
                  {"set-state", leaf<U,
                                     [](Reader& r) {
                                         return IssueSetStateArgs{.issue_id = r.text("issue_id"),
                                                                  .state = r.list("state"),
                                                                  .json = r.flag("json")};
                                     }>},
                  {"set-estimation", leaf<U,
                                          [](Reader& r) {
                                              return IssueSetEstimationArgs{.issue_id = r.text("issue_id"),
                                                                            .minutes = r.u32("minutes"),
                                                                            .json = r.flag("json")};
                                          }>},
                  {"daily-sync", leaf<U,
                                      [](Reader& r) {
                                          return IssueDailySyncArgs{.issue_id = r.text("issue_id"),
                                                                    .minutes = r.optional_u32("minutes"),
                                                                    .comment = r.optional_text("comment"),
                                                                    .state = r.optional_text("state"),
                                                                    .work = r.optional_text("work")};
                                      }>},
              });
}

Result<ConfigCommands> read_config(Path path) {
    using U = ConfigCommands;
    return choose<U>(
        path,
        {
            {"set",
             leaf<U,
                  [](Reader& r) { return ConfigSetArgs{.key = r.text("key"), .value = r.text("value")}; }>},
            {"view", leaf<U, no_args<ConfigView>>},
            {"show", leaf<U, no_args<ConfigShow>>},
        });
}

Result<WorkCommands> read_work(Path path) {
    using U = WorkCommands;
    return choose<U>(path, {
                               {"add", leaf<U,
                                            [](Reader& r) {
                                                return WorkAddArgs{.issue_id = r.text("issue_id"),
                                                                   .minutes = r.u32("minutes"),
                                                                   .description = r.list("description"),
                                                                   .json = r.flag("json")};
                                            }>},
                               {"check", leaf<U,
                                              [](Reader& r) {
                                                  return WorkCheckArgs{.date = r.optional_text("date"),
                                                                       .json = r.flag("json")};
                                              }>},
                               {"list", leaf<U,
                                             [](Reader& r) {
                                                 return WorkListArgs{.issue_id = r.text("issue_id"),
                                                                     .json = r.flag("json")};
                                             }>},
                               {"delete", leaf<U,
                                               [](Reader& r) {
                                                   return WorkDeleteArgs{.issue_id = r.text("issue_id"),
                                                                         .work_id = r.text("work_id"),
                                                                         .yes = r.flag("yes"),
                                                                         .json = r.flag("json")};
                                               }>},
                           });
}

Result<UserCommands> read_user(Path path) {
    using U = UserCommands;
    return choose<U>(
        path,
        {
            {"me", leaf<U, [](Reader& r) { return UserMeArgs{.json = r.flag("json")}; }>},
            {"list", leaf<U,
                          [](Reader& r) {
                              return UserListArgs{.query = r.optional_text("query"),
                                                  .top = r.u32("top"),
                                                  .json = r.flag("json")};
                          }>},
            {"show",
             leaf<U,
                  [](Reader& r) { return UserShowArgs{.login = r.text("login"), .json = r.flag("json")}; }>},
        });
}

Result<ProjectCommands> read_project(Path path) {
    using U = ProjectCommands;
    return choose<U>(path,
                     {
                         {"list", leaf<U, [](Reader& r) { return ProjectListArgs{.json = r.flag("json")}; }>},
                         {"show", leaf<U,
                                       [](Reader& r) {
                                           return ProjectShowArgs{.short_name = r.text("short_name"),
                                                                  .json = r.flag("json")};
                                       }>},
                         {"states", leaf<U,
                                         [](Reader& r) {
                                             return ProjectStatesArgs{.short_name = r.text("short_name"),
                                                                      .json = r.flag("json")};
                                         }>},
                     });
}

CompletionsArgs read_completions(Reader& r) {
    std::string name = r.text("shell");
    std::optional<sc::Shell> shell = sc::shell_from_name(name);
    if (!shell && !r.error) {
        r.error = support::make_error("the following required argument was not provided: shell");
    }
    return CompletionsArgs{.shell = shell.value_or(sc::Shell::bash)};
}

Result<Commands> read_commands(Path path) {
    using U = Commands;
    return choose<U>(path, {
                               {"auth", group<U, read_auth>},
                               {"list", leaf<U, read_list>},
                               {"board", group<U, read_board>},
                               {"sprint", group<U, read_sprint>},
                               {"issue", group<U, read_issue>},
                               {"config", group<U, read_config>},
                               {"work", group<U, read_work>},
                               {"user", group<U, read_user>},
                               {"project", group<U, read_project>},
                               {"open", leaf<U,
                                             [](Reader& r) {
                                                 return OpenArgs{.issue_id = r.text("issue_id"),
                                                                 .browser = r.flag("browser")};
                                             }>},
                               {"search", leaf<U,
                                               [](Reader& r) {
                                                   return SearchArgs{.query = r.list("query"),
                                                                     .top = r.optional_u32("top"),
                                                                     .json = r.flag("json")};
                                               }>},
                               {"completions", leaf<U, read_completions>},
                               {"update", leaf<U,
                                               [](Reader& r) {
                                                   return UpdateArgs{.url = r.optional_text("url"),
                                                                     .dry_run = r.flag("dry_run"),
                                                                     .force = r.flag("force")};
                                               }>},
                           });
}

}  // namespace

std::variant<Cli, support::args::ParseExit> read_cli(const support::args::Matches& matches) {
    if (matches.levels.empty()) {
        return sc::usage_exit(missing_subcommand().message());
    }
    Reader root{matches.levels.front()};
    Cli cli{.config = root.optional_path("config"),
            .instance = root.optional_text("instance"),
            .quiet = root.flag("quiet"),
            .dry_run = root.flag("dry_run"),
            .verbose = root.count("verbose"),
            .subcommand = {}};
    if (root.error) {
        return sc::usage_exit(root.error->message());
    }
    Result<Commands> subcommand = read_commands(Path(matches.levels).subspan(1));
    if (!subcommand) {
        return sc::usage_exit(subcommand.error().message());
    }
    cli.subcommand = std::move(*subcommand);
    return cli;
}

std::variant<Cli, support::args::ParseExit> try_parse(std::vector<std::string> args,
                                                      const support::args::EnvLookup& env,
                                                      const support::args::Styles& styles) {
    auto parsed = sc::parse(Cli::command(), args, env, styles);
    if (auto* exit = std::get_if<sc::ParseExit>(&parsed)) {
        return std::move(*exit);
    }
    return read_cli(std::get<sc::Matches>(parsed));
}

Cli Cli::parse(int argc, char** argv) {
    // As UTF-8 on every system (Windows hands its arguments over as UTF-16).
    std::vector<std::string> args = support::platform::command_line(argc, argv);
    sc::EnvLookup env = sc::process_env;
    sc::Styles styles{.color_out = sc::use_color(support::platform::stdout_is_terminal(), env),
                      .color_err = sc::use_color(support::platform::stderr_is_terminal(), env)};
    auto parsed = try_parse(std::move(args), env, styles);
    if (auto* cli = std::get_if<Cli>(&parsed)) {
        return std::move(*cli);
    }
    const auto& exit = std::get<sc::ParseExit>(parsed);
    if (!exit.out.empty()) {
        support::output::print_raw(exit.out);
    }
    if (!exit.err.empty()) {
        support::output::eprint(exit.err);
    }
    std::exit(exit.status);
}

}  // namespace cli
