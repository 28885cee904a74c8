#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <support/args/command.hpp>
#include <support/args/parse.hpp>
#include <support/args/shell.hpp>
#include <variant>
#include <vector>

// The `ov` command line: its definition and the records a parse yields.
namespace cli {

struct AuthLoginArgs {
    std::string base_url{};
};
struct AuthListArgs {
    bool json = false;
};
struct AuthUseArgs {
    std::string name{};
};
struct AuthLogoutArgs {
    std::optional<std::string> name{};
    bool force = false;
};
struct AuthVerifyArgs {
    bool json = false;
};
using AuthCommands = std::variant<AuthLoginArgs, AuthListArgs, AuthUseArgs, AuthLogoutArgs, AuthVerifyArgs>;

enum class ListGroupBy { project, none };

struct ListArgs {
    std::optional<std::string> sprint{};
    std::optional<std::string> assignee{};
    std::optional<std::string> issue_type{};
    std::optional<std::string> query{};
    std::optional<std::uint32_t> top{};
    std::optional<std::uint32_t> skip{};
    bool all = false;
    bool include_resolved = false;
    ListGroupBy group_by = ListGroupBy::project;
    bool custom_fields = false;
    bool json = false;
};

struct BoardListArgs {
    bool json = false;
};
using BoardCommands = std::variant<BoardListArgs>;

struct SprintListArgs {
    std::optional<std::string> board{};
    bool json = false;
};
struct SprintCurrentArgs {
    std::optional<std::string> board{};
    bool json = false;
};
using SprintCommands = std::variant<SprintListArgs, SprintCurrentArgs>;

struct IssueCreateArgs {
    std::string project{};
    std::string summary{};
    std::optional<std::string> description{};
    std::optional<std::string> issue_type{};
    std::optional<std::string> assignee{};
    bool json = false;
};
struct IssueUpdateArgs {
    std::string issue_id{};
    std::optional<std::string> summary{};
    std::optional<std::string> description{};
    std::optional<std::string> state{};
    std::optional<std::string> priority{};
    std::optional<std::string> issue_type{};
    std::optional<std::string> assignee{};
    bool json = false;
};
struct IssueDeleteArgs {
    std::string issue_id{};
    bool yes = false;
};
struct IssueCommentArgs {
    std::string issue_id{};
    std::vector<std::string> text{};
    bool json = false;
};
struct IssueInspectArgs {
    std::string issue_id{};
    bool json = false;
};
struct IssueSprintShowArgs {
    std::string issue_id{};
    bool json = false;
};
struct IssueSprintSetArgs {
    std::vector<std::string> issue_ids{};
    std::optional<std::string> board{};
    std::optional<std::string> sprint{};
    bool json = false;
};
using IssueSprintCommands = std::variant<IssueSprintShowArgs, IssueSprintSetArgs>;

struct IssueTagAddArgs {
    std::string issue_id{};
    std::string tag{};
    bool json = false;
};
struct IssueTagRemoveArgs {
    std::string issue_id{};
    std::string tag{};
    bool json = false;
};
using IssueTagCommands = std::variant<IssueTagAddArgs, IssueTagRemoveArgs>;

// Shared by `issue link` and `issue unlink`.
struct IssueLinkArgs {
    std::string issue_id{};
    std::string link_type = "relates";
    std::string target_id{};
    bool json = false;
};
// `link` and `unlink` carry the same record; these tell the two apart in
// `IssueCommands`.
struct IssueLink {
    IssueLinkArgs args{};
};
struct IssueUnlink {
    IssueLinkArgs args{};
};

struct IssueAttachmentListArgs {
    std::string issue_id{};
    bool json = false;
};
struct IssueAttachmentAddArgs {
    std::string issue_id{};
    std::filesystem::path file{};
};
struct IssueAttachmentGetArgs {
    std::string issue_id{};
    std::string name{};
    std::optional<std::filesystem::path> output{};
};
struct IssueAttachmentRemoveArgs {
    std::string issue_id{};
    std::string attachment_id{};
};
using IssueAttachmentCommands = std::variant<IssueAttachmentListArgs, IssueAttachmentAddArgs,
                                             IssueAttachmentGetArgs, IssueAttachmentRemoveArgs>;

struct IssueApplyArgs {
    std::vector<std::string> issue_ids{};
    std::string command{};
};
struct IssueSetStateArgs {
    std::string issue_id{};
    std::vector<std::string> state{};
    bool json = false;
};
struct IssueSetEstimationArgs {
    std::string issue_id{};
    std::uint32_t minutes = 0;
    bool json = false;
};
struct IssueDailySyncArgs {
    std::string issue_id{};
    std::optional<std::uint32_t> minutes{};
    std::optional<std::string> comment{};
    std::optional<std::string> state{};
    std::optional<std::string> work{};
};

using IssueCommands =
    std::variant<IssueCreateArgs, IssueUpdateArgs, IssueDeleteArgs, IssueCommentArgs, IssueInspectArgs,
                 IssueSprintCommands, IssueTagCommands, IssueLink, IssueUnlink, IssueAttachmentCommands,
                 IssueApplyArgs, IssueSetStateArgs, IssueSetEstimationArgs, IssueDailySyncArgs>;

struct ConfigSetArgs {
    std::string key{};
    std::string value{};
};
// `config view` and `config show` carry no arguments.
struct ConfigView {};
struct ConfigShow {};
using ConfigCommands = std::variant<ConfigSetArgs, ConfigView, ConfigShow>;

struct WorkAddArgs {
    std::string issue_id{};
    std::uint32_t minutes = 0;
    std::vector<std::string> description{};
    bool json = false;
};
struct WorkCheckArgs {
    std::optional<std::string> date{};
    bool json = false;
};
struct WorkListArgs {
    std::string issue_id{};
    bool json = false;
};
struct WorkDeleteArgs {
    std::string issue_id{};
    std::string work_id{};
    bool yes = false;
    bool json = false;
};
using WorkCommands = std::variant<WorkAddArgs, WorkCheckArgs, WorkListArgs, WorkDeleteArgs>;

struct UserMeArgs {
    bool json = false;
};
struct UserListArgs {
    std::optional<std::string> query{};
    std::uint32_t top = 50;
    bool json = false;
};
struct UserShowArgs {
    std::string login{};
    bool json = false;
};
using UserCommands = std::variant<UserMeArgs, UserListArgs, UserShowArgs>;

struct ProjectListArgs {
    bool json = false;
};
struct ProjectShowArgs {
    std::string short_name{};
    bool json = false;
};
struct ProjectStatesArgs {
    std::string short_name{};
    bool json = false;
};
using ProjectCommands = std::variant<ProjectListArgs, ProjectShowArgs, ProjectStatesArgs>;

struct OpenArgs {
    std::string issue_id{};
    bool browser = false;
};
struct SearchArgs {
    std::vector<std::string> query{};
    std::optional<std::uint32_t> top{};
    bool json = false;
};
struct CompletionsArgs {
    support::args::Shell shell = support::args::Shell::bash;
};
struct UpdateArgs {
    std::optional<std::string> url{};
    bool dry_run = false;
    bool force = false;
};

// The root's subcommands, in the order of the help listing.
using Commands = std::variant<AuthCommands, ListArgs, BoardCommands, SprintCommands, IssueCommands,
                              ConfigCommands, WorkCommands, UserCommands, ProjectCommands, OpenArgs,
                              SearchArgs, CompletionsArgs, UpdateArgs>;

// The parsed command line.
struct Cli {
    std::optional<std::filesystem::path> config{};
    std::optional<std::string> instance{};
    bool quiet = false;
    bool dry_run = false;
    std::uint8_t verbose = 0;
    Commands subcommand{};

    // The complete, finalized definition of the `ov` command tree.
    static support::args::Command command();

    // Parse the process arguments. On help, version or a usage error this
    // prints the parser's output and ends the process with its status.
    static Cli parse(int argc, char** argv);
};

// Parse `args` (args[0] is the program's path) without printing or exiting.
std::variant<Cli, support::args::ParseExit> try_parse(std::vector<std::string> args,
                                                      const support::args::EnvLookup& env,
                                                      const support::args::Styles& styles = {});

// Build the record from matches of the `ov` definition; a usage error when
// the matches disagree with the definition.
std::variant<Cli, support::args::ParseExit> read_cli(const support::args::Matches& matches);

}  // namespace cli
