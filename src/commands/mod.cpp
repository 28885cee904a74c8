#include <commands/mod.hpp>

#include <commands/auth/mod.hpp>
#include <commands/board.hpp>
#include <commands/completions.hpp>
#include <commands/config/set.hpp>
#include <commands/config/show.hpp>
#include <commands/config/view.hpp>
#include <commands/context.hpp>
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

// The commands that need the active configuration and nothing else of the
// global options, each run with the configuration loaded for it.

support::Status run_with(const cli::ListArgs& args, const Config& config) { return list::run(args, config); }

support::Status run_with(const cli::SearchArgs& args, const Config& config) {
    return search::run(args, config);
}

support::Status run_with(const cli::OpenArgs& args, const Config& config) { return open::run(args, config); }

support::Status run_with(const cli::BoardCommands& commands, const Config& config) {
    return std::visit([&](const auto& args) { return board::run(args, config); }, commands);
}

support::Status run_with(const cli::SprintCommands& commands, const Config& config) {
    return std::visit([&](const auto& args) { return sprint::run(args, config); }, commands);
}

support::Status run_with(const cli::UserCommands& commands, const Config& config) {
    return std::visit([&](const auto& args) { return user::run(args, config); }, commands);
}

support::Status run_with(const cli::ProjectCommands& commands, const Config& config) {
    return std::visit([&](const auto& args) { return project::run(args, config); }, commands);
}

support::Status run_with(const cli::ConfigView&, const Config& config) { return config::view::run(config); }

support::Status run_with(const cli::ConfigShow&, const Config& config) {
    config::show::run(config);
    return {};
}

}  // namespace

support::Status dispatch(cli::Cli cli) {
    const std::optional<std::filesystem::path> config_path = std::move(cli.config);
    const std::optional<std::string> instance = std::move(cli.instance);
    const auto with_active_config = [&](const auto& command) -> support::Status {
        OV_TRY_ASSIGN(const auto active, Config::load_active(config_path, instance));
        return explain_refused_token(active, run_with(command, active.config));
    };
    return std::visit(
        support::Overloaded{
            // These find, load or change the configuration themselves.
            [&](const cli::AuthCommands& commands) { return auth::run(commands, config_path, instance); },
            [&](cli::IssueCommands& commands) {
                return issue::run(std::move(commands), config_path, instance);
            },
            [&](const cli::WorkCommands& commands) { return work::run(commands, config_path, instance); },
            [&](const cli::ConfigCommands& commands) {
                return std::visit(support::Overloaded{
                                      // It reads the file itself, under the lock of the file's changes.
                                      [&](const cli::ConfigSetArgs& args) {
                                          return config::set::run(args, config_path, instance);
                                      },
                                      [&](const auto& shown) { return with_active_config(shown); },
                                  },
                                  commands);
            },
            // These touch no configuration.
            [](const cli::CompletionsArgs& args) { return completions::run(args); },
            [](const cli::UpdateArgs& args) { return update::run(args); },
            [&](const auto& command) { return with_active_config(command); },
        },
        cli.subcommand);
}

}  // namespace commands
