#include <commands/issue/delete_cmd.hpp>

#include <fmt/format.h>

#include <commands/confirm.hpp>
#include <commands/context.hpp>
#include <commands/issue_id.hpp>
#include <commands/outcome.hpp>
#include <ov/api.hpp>
#include <runtime.hpp>
#include <support/output.hpp>

namespace commands::issue::delete_cmd {

support::Status run(cli::IssueDeleteArgs args, const ::config::Config& config) {
    OV_TRY_ASSIGN(const auto client, client_from_cfg(config));
    OV_TRY(require_issue_id(args.issue_id));
    const std::string& id = args.issue_id;
    if (runtime::is_dry_run()) {
        outcome::print_dry_run(fmt::format("DELETE /api/issues/{}", id));
        return {};
    }
    if (!args.yes) {
        OV_TRY_ASSIGN(const bool yes, confirm(fmt::format("Delete issue {}? [y/N] ", id)));
        if (!yes) {
            // Shown also in quiet mode: it answers the prompt, which is shown too.
            support::output::println("Aborted.");
            return {};
        }
    }
    OV_TRY(support::with_context(ov::api::delete_issue(client, id), fmt::format("delete {}", id)));
    outcome::print_line(fmt::format("Deleted issue {}.", id));
    return {};
}

}  // namespace commands::issue::delete_cmd
