#include <commands/issue/tag.hpp>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <commands/context.hpp>
#include <commands/issue_id.hpp>
#include <commands/outcome.hpp>
#include <ov/api.hpp>
#include <runtime.hpp>
#include <support/overloaded.hpp>

namespace commands::issue::tag {

support::Status run(cli::IssueTagCommands commands, const ::config::Config& config) {
    return std::visit(support::Overloaded{
                          [&](const cli::IssueTagAddArgs& args) {
                              return apply(args.issue_id, args.tag, args.json, config, Change::add);
                          },
                          [&](const cli::IssueTagRemoveArgs& args) {
                              return apply(args.issue_id, args.tag, args.json, config, Change::remove);
                          },
                      },
                      commands);
}

support::Status apply(std::string_view issue_id, std::string_view tag, bool json,
                      const ::config::Config& config, Change change) {
    OV_TRY_ASSIGN(const auto client, client_from_cfg(config));
    OV_TRY(require_issue_id(issue_id));
    const bool adding = change == Change::add;
    const std::string command = adding ? fmt::format("tag {}", tag) : fmt::format("remove tag {}", tag);
    const bool dry_run = runtime::is_dry_run();
    if (!dry_run) {
        OV_TRY(support::with_context(ov::api::apply_command_one(client, issue_id, command),
                                     fmt::format("apply `{}` to {}", command, issue_id)));
    }
    std::string line;
    if (adding) {
        line = dry_run ? fmt::format("DRY-RUN: would tag {} with `{}`.", issue_id, tag)
                       : fmt::format("Tagged {} with `{}`.", issue_id, tag);
    } else {
        line = dry_run ? fmt::format("DRY-RUN: would remove tag `{}` from {}.", tag, issue_id)
                       : fmt::format("Removed `{}` from {}.", tag, issue_id);
    }
    outcome::print(
        json,
        outcome::envelope(issue_id, adding ? "tag-add" : "tag-remove", {{"tag", std::string(tag)}}, dry_run),
        line);
    return {};
}

}  // namespace commands::issue::tag
