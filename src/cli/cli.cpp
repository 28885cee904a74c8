#include <build/version.hpp>
#include <cli/cli.hpp>

namespace cli {

namespace {

using support::args::Arg;
using support::args::Command;
using support::args::PossibleValue;
using support::args::ValueKind;

constexpr const char* k_json_table = "Emit JSON instead of a table";
constexpr const char* k_json_envelope = "Emit a JSON envelope describing the action instead of a status line";
constexpr const char* k_json_summary = "Emit JSON instead of a one-line summary";
constexpr const char* k_json_confirmation = "Emit JSON instead of a one-line confirmation";
constexpr const char* k_json_key_value = "Emit JSON instead of a key-value listing";
constexpr const char* k_json_marker_list = "Emit JSON instead of a marker-list";
constexpr const char* k_yes_help = "Skip the confirmation prompt";
constexpr const char* k_board_help = "Board name (defaults to the `board` config value)";

Arg flag(std::string id, std::string long_name, std::string help) {
    return Arg{.id = std::move(id), .long_name = std::move(long_name), .help = std::move(help)};
}

Arg json_flag(std::string help) { return flag("json", "json", std::move(help)); }

Arg option(std::string id, std::string long_name, std::string help, ValueKind kind = ValueKind::text) {
    return Arg{.id = std::move(id), .long_name = std::move(long_name), .kind = kind, .help = std::move(help)};
}

Arg required_option(std::string id, std::string long_name, std::string help) {
    Arg arg = option(std::move(id), std::move(long_name), std::move(help));
    arg.required = true;
    return arg;
}

Arg with_short(Arg arg, char short_name) {
    arg.short_name = short_name;
    return arg;
}

// A required positional taking one word.
Arg positional(std::string id, std::size_t index, std::string help = "", ValueKind kind = ValueKind::text) {
    return Arg{.id = std::move(id), .kind = kind, .help = std::move(help), .required = true, .index = index};
}

// A required positional taking every remaining positional word.
Arg positional_list(std::string id, std::size_t index, std::string help = "") {
    Arg arg = positional(std::move(id), index, std::move(help));
    arg.takes_all = true;
    return arg;
}

Command leaf(std::string name, std::string about, std::vector<Arg> args = {}) {
    return Command{.name = std::move(name), .about = std::move(about), .args = std::move(args)};
}

Command group(std::string name, std::string about, std::vector<Command> subcommands) {
    return Command{.name = std::move(name),
                   .about = std::move(about),
                   .subcommands = std::move(subcommands),
                   .subcommand_required = true,
                   .help_when_no_args = true};
}

std::vector<Arg> global_args() {
    Arg config = option("config", "config",
                        "Path to a single config file (bypasses the instance store; mostly for tests)",
                        ValueKind::path);
    config.env = "ORVANTA_CONFIG";
    Arg instance =
        option("instance", "instance", "Instance name to use, overriding the default for this command only");
    instance.env = "ORVANTA_INSTANCE";
    Arg quiet =
        with_short(flag("quiet", "quiet", "Suppress non-error output (mutations still print errors)"), 'q');
    Arg dry_run = flag("dry_run", "dry-run", "Show what a mutation would do without actually sending it");
    Arg verbose = with_short(flag("verbose", "verbose",
                                  "Verbosity: -v = info, -vv = debug, -vvv = trace. `OV_LOG` overrides this"),
                             'v');
    verbose.kind = ValueKind::count;
    std::vector<Arg> args{config, instance, quiet, dry_run, verbose};
    for (Arg& arg : args) {
        arg.global = true;
    }
    return args;
}

Command auth_command() {
    return group(
        "auth", "Authenticate against a YouTrack instance",
        {
            leaf(
                "login", "Log in to a YouTrack instance and persist the credentials",
                {required_option("base_url", "base-url",
                                 "Base URL of the YouTrack instance (e.g. https://example.youtrack.cloud)")}),
            leaf("list", "List configured instances, marking the default", {json_flag(k_json_table)}),
            leaf("use", "Switch the default instance (rewrites config.yml)", {positional("name", 1)}),
            leaf("logout", "Remove a configured instance (deletes its config-<name>.yml)",
                 {Arg{.id = "name",
                      .kind = ValueKind::text,
                      .help = "Instance name to remove (defaults to the active one)",
                      .index = 1},
                  flag("force", "force", "Allow removing the default instance")}),
            leaf("verify", "Verify the active token by GET /api/users/me (prints the authenticated user)",
                 {json_flag(k_json_confirmation)}),
        });
}

Command list_command() {
    Arg query = with_short(
        option("query", "query", "Raw YouTrack search query (bypasses --sprint / --assignee / --type)"), 'q');
    query.conflicts_with = {"sprint", "assignee", "issue_type"};
    Arg all =
        flag("all", "all", "No-op: auto-pagination is now the default. Kept for backwards compatibility");
    all.hidden = true;
    all.conflicts_with = {"top", "skip"};
    Arg group_by =
        option("group_by", "group-by",
               "Group rows by the given key before rendering. Default groups by project", ValueKind::choice);
    group_by.possible_values = {
        PossibleValue{.name = "project",
                      .help = "Group rows by project (extracted from the issue id prefix). Default"},
        PossibleValue{.name = "none", .help = "Preserve the server's response order; no grouping"},
    };
    group_by.default_value = "project";
    return leaf(
        "list", "List issues with optional filters",
        {
            with_short(option("sprint", "sprint", "Sprint name to filter by"), 's'),
            with_short(
                option("assignee", "assignee", "Assignee filter (\"me\", \"unassigned\", or a username)"),
                'a'),
            with_short(option("issue_type", "type", "Issue type filter (e.g. Bug, Task)"), 't'),
            query,
            option("top", "top",
                   "Return at most this many issues in a single request (disables auto-pagination)",
                   ValueKind::u32),
            option("skip", "skip",
                   "Skip this many issues first (with --top: one page; without: every page after them)",
                   ValueKind::u32),
            all,
            flag("include_resolved", "include-resolved",
                 "Include resolved (closed) issues. Default hides them via the `#Unresolved` filter"),
            group_by,
            flag("custom_fields", "custom-fields",
                 "In --json output, also include the raw `customFields` array per issue. Custom fields are "
                 "always "
                 "emitted as flattened top-level keys; this flag adds the original array on top, it does not "
                 "replace the flattened keys"),
            json_flag(k_json_table),
        });
}

std::vector<Arg> sprint_board_args() {
    return {option("board", "board", k_board_help), json_flag(k_json_table)};
}

Command issue_link_command(std::string name, std::string about) {
    Arg link_type =
        option("link_type", "type", "Link type (e.g. \"relates\", \"depends on\", \"subtask of\")");
    link_type.default_value = "relates";
    return leaf(std::move(name), std::move(about),
                {positional("issue_id", 1, "Source issue"), link_type,
                 positional("target_id", 2, "Target issue id"), json_flag(k_json_envelope)});
}

std::vector<Arg> issue_tag_args() {
    return {positional("issue_id", 1), positional("tag", 2), json_flag(k_json_envelope)};
}

Command issue_command() {
    Command sprint =
        group("sprint", "Show or update sprint membership for an issue",
              {
                  leaf("show", "Show sprints an issue belongs to",
                       {positional("issue_id", 1), json_flag(k_json_marker_list)}),
                  leaf("set", "Assign one or more issues to a sprint",
                       {positional_list("issue_ids", 1), option("board", "board", k_board_help),
                        option("sprint", "sprint",
                               "Sprint name (defaults to `default_sprint` config, then the board's "
                               "current sprint)"),
                        json_flag(k_json_envelope)}),
              });
    Command tag = group("tag", "Add or remove a tag on an issue",
                        {
                            leaf("add", "Add a tag (creates the tag if it does not exist)", issue_tag_args()),
                            leaf("remove", "Remove a tag from the issue", issue_tag_args()),
                        });
    Arg output = option("output", "output",
                        "Destination path; defaults to `./<name>` in the current directory", ValueKind::path);
    Command attachment = group(
        "attachment", "Manage attachments on an issue",
        {
            leaf("list", "List attachments on an issue",
                 {positional("issue_id", 1), json_flag(k_json_table)}),
            leaf("add", "Upload a local file as an attachment",
                 {positional("issue_id", 1),
                  positional("file", 2, "Local file path to upload", ValueKind::path)}),
            leaf("get", "Download an attachment by name to a local file or directory",
                 {positional("issue_id", 1),
                  positional("name", 2, "Attachment filename (as shown by `attachment list`)"), output}),
            leaf("remove", "Delete an attachment by id",
                 {positional("issue_id", 1),
                  positional("attachment_id", 2, "Attachment id (from `attachment list`)")}),
        });
    return group(
        "issue", "Inspect and modify issues",
        {
            leaf("create", "Create a new issue",
                 {required_option("project", "project",
                                  "Project short name (e.g. \"ABC\" for ABC-123 issues)"),
                  required_option("summary", "summary", "Issue summary (title)"),
                  option("description", "description", "Long description (Markdown supported by YouTrack)"),
                  option("issue_type", "type", "Type custom field value (e.g. Bug, Task, Feature)"),
                  option("assignee", "assignee", "Assignee login"), json_flag(k_json_summary)}),
            leaf("update", "Update an issue's top-level fields and custom fields",
                 {positional("issue_id", 1), option("summary", "summary", "Replace the summary (title)"),
                  option("description", "description", "Replace the description (Markdown supported)"),
                  option("state", "state",
                         "Set the State via the YouTrack command language (e.g. \"In Progress\")"),
                  option("priority", "priority", "Set Priority"), option("issue_type", "type", "Set Type"),
                  option("assignee", "assignee", "Set Assignee login (or \"me\", \"unassigned\")"),
                  json_flag(k_json_confirmation)}),
            leaf("delete", "Delete an issue",
                 {positional("issue_id", 1), with_short(flag("yes", "yes", k_yes_help), 'y')}),
            leaf("comment", "Add a comment to an issue",
                 {positional("issue_id", 1), positional_list("text", 2), json_flag(k_json_envelope)}),
            leaf("inspect", "Inspect an issue (fields, comments, work items, sprints, links)",
                 {positional("issue_id", 1), json_flag("Emit JSON instead of a formatted summary")}),
            sprint,
            tag,
            issue_link_command("link", "Link or unlink an issue to another issue"),
            issue_link_command("unlink", "Remove a link from an issue"),
            attachment,
            leaf("apply", "Apply a raw YouTrack command-language string to one or more issues",
                 {positional_list("issue_ids", 1, "One or more issue ids"),
                  with_short(required_option(
                                 "command", "command",
                                 "Raw YouTrack command-language string (e.g. \"state Done\", \"tag wip\", "
                                 "\"for jdoe\")"),
                             'c')}),
            leaf("set-state", "Update the State custom field",
                 {positional("issue_id", 1), positional_list("state", 2), json_flag(k_json_envelope)}),
            leaf("set-estimation", "Update the Estimation custom field (minutes)",
                 {positional("issue_id", 1), positional("minutes", 2, "", ValueKind::u32),
                  json_flag(k_json_envelope)}),
            leaf(
                "daily-sync", "Combined work / comment / state update in one call",
                {positional("issue_id", 1), option("minutes", "minutes", "", ValueKind::u32),
                 option("comment", "comment", ""), option("state", "state", ""), option("work", "work", "")}),
        });
}

Command config_command() {
    return group("config", "Manage CLI configuration",
                 {
                     leaf("set", "Set a config value (key: url, token, sprint, board)",
                          {positional("key", 1), positional("value", 2)}),
                     leaf("view", "Print raw config (token visible)"),
                     leaf("show", "Print config with the token masked"),
                 });
}

Command work_command() {
    return group("work", "Manage work items",
                 {
                     leaf("add", "Log a work item",
                          {positional("issue_id", 1), positional("minutes", 2, "", ValueKind::u32),
                           positional_list("description", 3), json_flag(k_json_envelope)}),
                     leaf("check", "List issues with no work logged today (or `--date`)",
                          {option("date", "date", "Date to check (YYYY-MM-DD, UTC). Defaults to today"),
                           json_flag(k_json_marker_list)}),
                     leaf("list", "Show work-item history for a single issue",
                          {positional("issue_id", 1), json_flag(k_json_table)}),
                     leaf("delete", "Delete a work item by id",
                          {positional("issue_id", 1), positional("work_id", 2),
                           with_short(flag("yes", "yes", k_yes_help), 'y'), json_flag(k_json_envelope)}),
                 });
}

Command user_command() {
    Arg top = option("top", "top", "Maximum number of users to return", ValueKind::u32);
    top.default_value = "50";
    return group(
        "user", "Look up YouTrack users",
        {
            leaf("me", "Print the user the active token authenticates as", {json_flag(k_json_summary)}),
            leaf(
                "list", "List YouTrack users (by query)",
                {option("query", "query", "Optional case-insensitive substring filter on login or full name"),
                 top, json_flag(k_json_table)}),
            leaf("show", "Show a single user by login",
                 {positional("login", 1), json_flag(k_json_key_value)}),
        });
}

Command project_command() {
    return group("project", "Inspect YouTrack projects",
                 {
                     leaf("list", "List all projects (short name + id)", {json_flag(k_json_table)}),
                     leaf("show", "Show project metadata by short name",
                          {positional("short_name", 1), json_flag(k_json_key_value)}),
                     leaf("states", "List the valid State values for a project",
                          {positional("short_name", 1), json_flag("Emit JSON instead of a list")}),
                 });
}

Command completions_command() {
    Arg shell = positional("shell", 1, "Shell to generate completions for", ValueKind::choice);
    for (std::string_view name : support::args::k_shell_names) {
        shell.possible_values.push_back(PossibleValue{.name = std::string(name), .help = ""});
    }
    return leaf("completions", "Print shell completions for the given shell", {shell});
}

Command update_command() {
    return leaf(
        "update", "Replace the running binary with the latest from the Generic Package registry",
        {option("url", "url", "Override the package base URL baked at build time via `ORVANTA_UPDATE_URL`"),
         flag("dry_run", "dry-run", "Print what would happen without downloading or replacing"),
         flag("force", "force",
              "Download and replace even when the remote build is not newer than the running binary")});
}

}  // namespace

Command Cli::command() {
    Command root{.name = "ov",
                 .about = "Command-line interface for YouTrack",
                 .version = build::k_version_text,
                 .args = global_args(),
                 .subcommands = {},
                 .subcommand_required = true,
                 .help_when_no_args = true};
    root.subcommands = {
        auth_command(),
        list_command(),
        group("board", "Manage agile boards", {leaf("list", "List agile boards", {json_flag(k_json_table)})}),
        group("sprint", "Manage sprints",
              {leaf("list", "List sprints on a board", sprint_board_args()),
               leaf("current", "Show the current sprint on a board", sprint_board_args())}),
        issue_command(),
        config_command(),
        work_command(),
        user_command(),
        project_command(),
        leaf("open", "Print (or open in a browser) the YouTrack URL for an issue",
             {positional("issue_id", 1),
              flag("browser", "browser",
                   "Launch the platform's default browser instead of just printing the URL")}),
        leaf("search", "Free-text issue search (shorthand for `list --query`)",
             {positional_list("query", 1, "Free-text search; joined with spaces if multiple words"),
              option("top", "top", "Maximum number of issues to return", ValueKind::u32),
              json_flag(k_json_table)}),
        completions_command(),
        update_command(),
    };
    return support::args::finalize(std::move(root));
}

}  // namespace cli
