#include <fmt/format.h>

#include <commands/project/mod.hpp>
#include <support/overloaded.hpp>

namespace commands::project {

support::Status run(const cli::ProjectCommands& commands, std::optional<std::filesystem::path> config_path,
                    std::optional<std::string> instance) {
    OV_TRY_ASSIGN(const auto active, ::config::Config::load_active(config_path, instance));
    return std::visit(support::Overloaded{
                          [&](const cli::ProjectListArgs& args) { return list(args, active.config); },
                          [&](const cli::ProjectShowArgs& args) { return show(args, active.config); },
                          [&](const cli::ProjectStatesArgs& args) { return states(args, active.config); },
                      },
                      commands);
}

std::string leader_display(const std::optional<ov::models::User>& leader) {
    if (!leader) {
        return {};
    }
    if (leader->fullName.empty()) {
        return leader->login;
    }
    if (leader->login.empty()) {
        return leader->fullName;
    }
    return fmt::format("{} ({})", leader->fullName, leader->login);
}

}  // namespace commands::project
