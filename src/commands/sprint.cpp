#include <commands/sprint.hpp>

#include <commands/context.hpp>
#include <support/overloaded.hpp>

namespace commands::sprint {

support::Status run(const cli::SprintCommands& commands, std::optional<std::filesystem::path> config_path, std::optional<std::string> instance) {
    OV_TRY_ASSIGN(const auto active, ::config::Config::load_active(config_path, instance));
    return std::visit(support::Overloaded{
            [&](const cli::SprintListArgs& args) { return list(args, active.config); },
            [&](const cli::SprintCurrentArgs& args) { return current(args, active.config); },
        },
        commands);
}

support::Status list(const cli::SprintListArgs&, const ::config::Config&) {
    return std::unexpected(not_available("sprint list"));
}

support::Status current(const cli::SprintCurrentArgs&, const ::config::Config&) {
    return std::unexpected(not_available("sprint current"));
}

}  // namespace commands::sprint
