#include <commands/mod.hpp>

#include <commands/auth/mod.hpp>
#include <commands/board.hpp>
#include <commands/completions.hpp>
#include <commands/config/set.hpp>
#include <commands/config/show.hpp>
#include <commands/config/view.hpp>
#include <commands/issue/mod.hpp>
#include <commands/list.hpp>
#include <commands/open.hpp>
#include <commands/project/mod.hpp>
#include <commands/search.hpp>
#include <commands/sprint.hpp>
#include <commands/update.hpp>
#include <commands/user/mod.hpp>
#include <commands/work/mod.hpp>
#include <support/overloaded.hpp>

namespace commands {
namespace {

support::Status run_config(const cli::ConfigCommands& commands,
                           const std::optional<std::filesystem::path>& config_path,
                           const std::optional<std::string>& instance) {
    const auto load = [&] { return ::config::Config::load_active(config_path, instance); };
    return std::visit(
        support::Overloaded{
            // It reads the file itself, under the lock of the file's changes.
            [&](const cli::ConfigSetArgs& args) { return config::set::run(args, config_path, instance); },
            [&](const cli::ConfigView&) -> support::Status {
                OV_TRY_ASSIGN(const auto active, load());
                return config::view::run(active.config);
            },
            [&](const cli::ConfigShow&) -> support::Status {
                OV_TRY_ASSIGN(const auto active, load());
                config::show::run(active.config);
                return {};
            },
        },
        commands);
}

}  // namespace

support::Status dispatch(cli::Cli cli) {
    const std::optional<std::filesystem::path> config_path = std::move(cli.config);
    const std::optional<std::string> instance = std::move(cli.instance);
    return std::visit(
        support::Overloaded{
            [&](cli::AuthCommands& commands) { return auth::run(commands, config_path, instance); },
            [&](cli::ListArgs& args) { return list::run(args, config_path, instance); },
            [&](cli::BoardCommands& commands) { return board::run(commands, config_path, instance); },
            [&](cli::SprintCommands& commands) { return sprint::run(commands, config_path, instance); },
            [&](cli::IssueCommands& commands) {
                return issue::run(std::move(commands), config_path, instance);
            },
            [&](cli::ConfigCommands& commands) { return run_config(commands, config_path, instance); },
            [&](cli::WorkCommands& commands) { return work::run(commands, config_path, instance); },
            [&](cli::UserCommands& commands) { return user::run(commands, config_path, instance); },
            [&](cli::ProjectCommands& commands) { return project::run(commands, config_path, instance); },
            [&](cli::OpenArgs& args) { return open::run(args, config_path, instance); },
            [&](cli::SearchArgs& args) { return search::run(args, config_path, instance); },
            [&](cli::CompletionsArgs& args) { return completions::run(args); },
            [&](cli::UpdateArgs& args) { return update::run(args); },
        },
        cli.subcommand);
}

}  // namespace commands
