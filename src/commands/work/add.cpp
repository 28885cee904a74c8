#include <commands/work/add.hpp>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include <commands/context.hpp>
#include <commands/issue_id.hpp>
#include <commands/outcome.hpp>
#include <ov/api.hpp>
#include <runtime.hpp>

namespace commands::work::add {

support::Status run(const cli::WorkAddArgs& args, const ::config::Config& config) {
    OV_TRY_ASSIGN(const auto client, client_from_cfg(config));
    OV_TRY(require_issue_id(args.issue_id));
    const std::string description = fmt::format("{}", fmt::join(args.description, " "));
    if (description.empty()) {
        return std::unexpected(support::make_error("description is required"));
    }
    if (args.minutes == 0) {
        return std::unexpected(support::make_error("minutes must be a positive integer"));
    }
    const bool dry_run = runtime::is_dry_run();
    if (!dry_run) {
        OV_TRY(support::with_context(ov::api::add_work_item(client, args.issue_id, args.minutes, description),
                                     "add work item"));
    }
    outcome::print(args.json,
                   outcome::envelope(args.issue_id, "work-add",
                                     {{"minutes", args.minutes}, {"description", description}}, dry_run),
                   dry_run ? fmt::format("DRY-RUN: would log {} minutes to {} ({}).", args.minutes,
                                         args.issue_id, description)
                           : "Work item added successfully.");
    return {};
}

}  // namespace commands::work::add
