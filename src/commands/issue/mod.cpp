#include <commands/issue/mod.hpp>

#include <commands/context.hpp>
#include <commands/issue/apply.hpp>
#include <commands/issue/attachment.hpp>
#include <commands/issue/comment.hpp>
#include <commands/issue/create.hpp>
#include <commands/issue/daily_sync.hpp>
#include <commands/issue/delete_cmd.hpp>
#include <commands/issue/inspect.hpp>
#include <commands/issue/link.hpp>
#include <commands/issue/set_estimation.hpp>
#include <commands/issue/set_state.hpp>
#include <commands/issue/sprint_set.hpp>
#include <commands/issue/sprint_show.hpp>
#include <commands/issue/tag.hpp>
#include <commands/issue/update.hpp>
#include <support/overloaded.hpp>

namespace commands::issue {

support::Status run(cli::IssueCommands commands, std::optional<std::filesystem::path> config_path,
                    std::optional<std::string> instance) {
    OV_TRY_ASSIGN(const auto active, ::config::Config::load_active(config_path, instance));
    const ::config::Config& config = active.config;
    return explain_refused_token(
        active,
        std::visit(
            support::Overloaded{
                [&](cli::IssueCreateArgs& args) { return create::run(std::move(args), config); },
                [&](cli::IssueUpdateArgs& args) { return update::run(std::move(args), config); },
                [&](cli::IssueDeleteArgs& args) { return delete_cmd::run(std::move(args), config); },
                [&](cli::IssueCommentArgs& args) { return comment::run(std::move(args), config); },
                [&](cli::IssueInspectArgs& args) { return inspect::run(std::move(args), config); },
                [&](cli::IssueApplyArgs& args) { return apply::run(std::move(args), config); },
                [&](cli::IssueSetStateArgs& args) { return set_state::run(std::move(args), config); },
                [&](cli::IssueSetEstimationArgs& args) {
                    return set_estimation::run(std::move(args), config);
                },
                [&](cli::IssueDailySyncArgs& args) { return daily_sync::run(std::move(args), config); },
                [&](cli::IssueSprintCommands& sprint) {
                    return std::visit(support::Overloaded{
                                          [&](cli::IssueSprintShowArgs& args) {
                                              return sprint_show::run(std::move(args), config);
                                          },
                                          [&](cli::IssueSprintSetArgs& args) {
                                              return sprint_set::run(std::move(args), config);
                                          },
                                      },
                                      sprint);
                },
                [&](cli::IssueTagCommands& tags) { return tag::run(std::move(tags), config); },
                [&](cli::IssueAttachmentCommands& attachments) {
                    return attachment::run(std::move(attachments), config);
                },
                [&](cli::IssueLink& link) {
                    return link::run_link(std::move(link.args), config, link::Action::link);
                },
                [&](cli::IssueUnlink& unlink) {
                    return link::run_link(std::move(unlink.args), config, link::Action::unlink);
                },
            },
            commands));
}

}  // namespace commands::issue
