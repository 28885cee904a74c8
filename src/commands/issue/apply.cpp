#include <commands/issue/apply.hpp>

#include <fmt/format.h>

#include <commands/context.hpp>
#include <commands/issue_id.hpp>
#include <commands/outcome.hpp>
#include <ov/api.hpp>
#include <runtime.hpp>
#include <support/unicode.hpp>

namespace commands::issue::apply {

support::Status run(cli::IssueApplyArgs args, const ::config::Config& config) {
    OV_TRY_ASSIGN(const auto client, client_from_cfg(config));
    if (support::unicode::trim(args.command).empty()) {
        return std::unexpected(support::make_error("--command is required"));
    }
    if (args.issue_ids.empty()) {
        return std::unexpected(support::make_error("at least one issue id is required"));
    }
    OV_TRY(require_issue_ids(args.issue_ids));
    const std::string ids = fmt::format("{}", fmt::join(args.issue_ids, ", "));
    if (runtime::is_dry_run()) {
        outcome::print_dry_run(fmt::format("POST /api/commands with `{}` on {} issue(s): {}", args.command,
                                           args.issue_ids.size(), ids));
        return {};
    }
    OV_TRY(support::with_context(ov::api::apply_command(client, args.command, args.issue_ids),
                                 fmt::format("apply `{}`", args.command)));
    outcome::print_line(fmt::format("Applied `{}` to {}.", args.command, ids));
    return {};
}

}  // namespace commands::issue::apply
