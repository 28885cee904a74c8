#include <commands/issue/create.hpp>

#include <fmt/format.h>

#include <commands/context.hpp>
#include <commands/outcome.hpp>
#include <commands/render.hpp>
#include <ov/api.hpp>
#include <ov/issue_models.hpp>
#include <runtime.hpp>

namespace commands::issue::create {

support::Status run(cli::IssueCreateArgs args, const ::config::Config& config) {
    OV_TRY_ASSIGN(const auto client, client_from_cfg(config));
    const ov::api::CreateIssueRequest request{
        .project = std::move(args.project),
        .summary = std::move(args.summary),
        .description = std::move(args.description).value_or(""),
        .issue_type = std::move(args.issue_type),
        .assignee = std::move(args.assignee),
    };
    if (runtime::is_dry_run()) {
        outcome::print_dry_run(fmt::format("POST /api/issues for project '{}' with summary '{}'",
                                           request.project, request.summary));
        return {};
    }
    OV_TRY_ASSIGN(const auto issue,
                  support::with_context(ov::api::create_issue(client, request), "create issue"));
    if (args.json) {
        print_records_json(issue);
        return {};
    }
    outcome::print_line(fmt::format("Created {}: {}", issue.idReadable, issue.summary));
    return {};
}

}  // namespace commands::issue::create
