#include <commands/issue/sprint_set.hpp>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include <commands/context.hpp>
#include <commands/issue_id.hpp>
#include <commands/outcome.hpp>
#include <commands/sprint.hpp>
#include <ov/api.hpp>
#include <ov/sprint_resolution.hpp>
#include <runtime.hpp>
#include <support/unicode.hpp>

namespace commands::issue::sprint_set {

support::Result<std::string> pick_board(const ::config::Config& config,
                                        const std::optional<std::string>& board) {
    return commands::sprint::resolve_board(config, board);
}

support::Result<std::string> resolve_sprint(const ov::client::Client& client, const ::config::Config& config,
                                            const std::string& board,
                                            const std::optional<std::string>& sprint) {
    if (sprint && !support::unicode::trim(*sprint).empty()) {
        return *sprint;
    }
    if (!config.default_sprint.empty()) {
        return config.default_sprint;
    }
    OV_TRY_ASSIGN(const auto sprints,
                  support::with_context(ov::api::list_sprints(client, board), "list sprints"));
    const ov::models::Sprint* current = ov::sprint_resolution::determine_current_sprint_now(sprints);
    if (current == nullptr) {
        return std::unexpected(support::make_error(fmt::format(
            "could not determine current sprint for board '{}' (no sprints found); pass --sprint <name>",
            board)));
    }
    return current->name;
}

support::Status run(cli::IssueSprintSetArgs args, const ::config::Config& config) {
    OV_TRY_ASSIGN(const auto client, client_from_cfg(config));
    OV_TRY(require_issue_ids(args.issue_ids));
    OV_TRY_ASSIGN(const std::string board, pick_board(config, args.board));
    // Looked up before the dry-run flag is read: a dry run names the sprint it would use.
    OV_TRY_ASSIGN(const std::string sprint, resolve_sprint(client, config, board, args.sprint));
    const std::string ids = fmt::format("{}", fmt::join(args.issue_ids, ", "));
    const bool dry_run = runtime::is_dry_run();
    if (!dry_run) {
        OV_TRY(support::with_context(ov::api::set_issues_sprint(client, board, sprint, args.issue_ids),
                                     "apply sprint to issues"));
    }
    outcome::print(args.json,
                   outcome::envelope("issues", args.issue_ids, "sprint-set",
                                     {{"board", board}, {"sprint", sprint}}, dry_run),
                   dry_run
                       ? fmt::format("DRY-RUN: would move {} to sprint {} on board {}.", ids, sprint, board)
                       : fmt::format("Sprint updated for {} -> {} ({}).", ids, sprint, board));
    return {};
}

}  // namespace commands::issue::sprint_set
