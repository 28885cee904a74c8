#include <commands/issue/sprint_show.hpp>

#include <fmt/format.h>

#include <commands/context.hpp>
#include <commands/issue_id.hpp>
#include <commands/render.hpp>
#include <ov/api.hpp>
#include <support/output.hpp>

namespace commands::issue::sprint_show {

support::Status run(cli::IssueSprintShowArgs args, const ::config::Config& config) {
    OV_TRY_ASSIGN(const auto client, client_from_cfg(config));
    OV_TRY(require_issue_id(args.issue_id));
    OV_TRY_ASSIGN(
        const auto sprints,
        support::with_context(ov::api::list_issue_sprints(client, args.issue_id), "list issue sprints"));
    if (args.json) {
        print_records_json(sprints);
        return {};
    }
    render(args.issue_id, sprints);
    return {};
}

void render(std::string_view issue_id, const std::vector<ov::models::Sprint>& sprints) {
    std::string text = fmt::format("Sprints for issue '{}':\n", issue_id);
    if (sprints.empty()) {
        text += "  (none)\n";
    }
    for (const ov::models::Sprint& sprint : sprints) {
        text += sprint.isCurrent ? fmt::format("* {} [current]\n", sprint.name)
                                 : fmt::format("  {}\n", sprint.name);
    }
    support::output::print(text);
}

}  // namespace commands::issue::sprint_show
