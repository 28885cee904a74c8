#include <commands/work/delete_cmd.hpp>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <commands/confirm.hpp>
#include <commands/context.hpp>
#include <commands/issue_id.hpp>
#include <commands/outcome.hpp>
#include <ov/api.hpp>
#include <runtime.hpp>

namespace commands::work::delete_cmd {

support::Status emit_outcome(const cli::WorkDeleteArgs& args, bool dry_run, bool aborted) {
    auto envelope = outcome::envelope(args.issue_id, "work-delete", {{"work_id", args.work_id}}, dry_run);
    envelope["ok"] = !aborted;
    envelope["aborted"] = aborted;
    const std::string line =
        aborted   ? std::string("Aborted.")
        : dry_run ? fmt::format("DRY-RUN: would delete work item {} from {}.", args.work_id, args.issue_id)
                  : fmt::format("Deleted work item {} from {}.", args.work_id, args.issue_id);
    outcome::print(args.json, envelope, line);
    return {};
}

support::Status run(const cli::WorkDeleteArgs& args, const ::config::Config& config) {
    OV_TRY_ASSIGN(const auto client, client_from_cfg(config));
    OV_TRY(require_issue_id(args.issue_id));
    OV_TRY(require_id(args.work_id, IdRole::work_item));
    if (runtime::is_dry_run()) {
        return emit_outcome(args, true, false);
    }
    if (!args.yes) {
        OV_TRY_ASSIGN(const bool yes, confirm(fmt::format("Delete work item {} from {}? [y/N] ", args.work_id,
                                                          args.issue_id)));
        if (!yes) {
            return emit_outcome(args, false, true);
        }
    }
    OV_TRY(support::with_context(ov::api::delete_work_item(client, args.issue_id, args.work_id),
                                 fmt::format("delete work item {}", args.work_id)));
    return emit_outcome(args, false, false);
}

}  // namespace commands::work::delete_cmd
