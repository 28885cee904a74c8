#include <commands/issue/link.hpp>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <commands/context.hpp>
#include <commands/issue_id.hpp>
#include <commands/outcome.hpp>
#include <ov/api.hpp>
#include <runtime.hpp>

namespace commands::issue::link {

support::Status run_link(cli::IssueLinkArgs args, const ::config::Config& config, Action action) {
    return run_link_inner(args, config, action);
}

support::Status run_link_inner(const cli::IssueLinkArgs& args, const ::config::Config& config,
                               Action action) {
    OV_TRY_ASSIGN(const auto client, client_from_cfg(config));
    OV_TRY(require_issue_id(args.issue_id));
    OV_TRY(require_id(args.target_id, IdRole::link_target));
    const bool linking = action == Action::link;
    const std::string relation = fmt::format("{} {}", args.link_type, args.target_id);
    const std::string command = linking ? relation : "remove " + relation;
    const std::string_view action_word = linking ? "link" : "unlink";
    const bool dry_run = runtime::is_dry_run();
    if (!dry_run) {
        OV_TRY(support::with_context(ov::api::apply_command_one(client, args.issue_id, command),
                                     fmt::format("apply `{}` to {}", command, args.issue_id)));
    }
    outcome::print(args.json,
                   outcome::envelope(args.issue_id, action_word,
                                     {{"link_type", args.link_type}, {"target", args.target_id}}, dry_run),
                   dry_run
                       ? fmt::format("DRY-RUN: would {} {} {}.", action_word, args.issue_id, relation)
                       : fmt::format("{} {} {}.", linking ? "Linked" : "Unlinked", args.issue_id, relation));
    return {};
}

}  // namespace commands::issue::link
