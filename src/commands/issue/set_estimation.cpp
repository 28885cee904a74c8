#include <commands/issue/set_estimation.hpp>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <commands/context.hpp>
#include <commands/issue_id.hpp>
#include <commands/outcome.hpp>
#include <ov/api.hpp>
#include <runtime.hpp>

namespace commands::issue::set_estimation {

support::Status run(cli::IssueSetEstimationArgs args, const ::config::Config& config) {
    if (args.minutes == 0) {
        return std::unexpected(support::make_error("minutes must be a positive integer"));
    }
    OV_TRY_ASSIGN(const auto client, client_from_cfg(config));
    OV_TRY(require_issue_id(args.issue_id));
    const bool dry_run = runtime::is_dry_run();
    if (!dry_run) {
        OV_TRY(support::with_context(ov::api::update_estimation(client, args.issue_id, args.minutes),
                                     "update estimation"));
    }
    outcome::print(
        args.json, outcome::envelope(args.issue_id, "set-estimation", {{"minutes", args.minutes}}, dry_run),
        dry_run
            ? fmt::format("DRY-RUN: would set estimation of {} to {} minutes.", args.issue_id, args.minutes)
            : fmt::format("Estimation updated for {} -> {} minutes.", args.issue_id, args.minutes));
    return {};
}

}  // namespace commands::issue::set_estimation
