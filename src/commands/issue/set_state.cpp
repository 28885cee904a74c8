#include <commands/issue/set_state.hpp>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include <commands/context.hpp>
#include <commands/issue_id.hpp>
#include <commands/outcome.hpp>
#include <ov/api.hpp>
#include <runtime.hpp>
#include <support/unicode.hpp>

namespace commands::issue::set_state {

support::Status run(cli::IssueSetStateArgs args, const ::config::Config& config) {
    OV_TRY_ASSIGN(const auto client, client_from_cfg(config));
    OV_TRY(require_issue_id(args.issue_id));
    const std::string state = fmt::format("{}", fmt::join(args.state, " "));
    if (support::unicode::trim(state).empty()) {
        return std::unexpected(support::make_error("state value is required"));
    }
    const bool dry_run = runtime::is_dry_run();
    if (!dry_run) {
        OV_TRY(support::with_context(ov::api::update_state(client, args.issue_id, state), "update state"));
    }
    outcome::print(args.json, outcome::envelope(args.issue_id, "set-state", {{"state", state}}, dry_run),
                   dry_run ? fmt::format("DRY-RUN: would set state of {} to {}.", args.issue_id, state)
                           : fmt::format("State updated for {} -> {}.", args.issue_id, state));
    return {};
}

}  // namespace commands::issue::set_state
