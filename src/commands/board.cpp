#include <commands/board.hpp>

#include <commands/context.hpp>
#include <support/overloaded.hpp>

namespace commands::board {

support::Status run(const cli::BoardCommands& commands, std::optional<std::filesystem::path> config_path, std::optional<std::string> instance) {
    OV_TRY_ASSIGN(const auto active, ::config::Config::load_active(config_path, instance));
    return std::visit(support::Overloaded{
            [&](const cli::BoardListArgs& args) { return list(args, active.config); },
        },
        commands);
}

support::Status list(const cli::BoardListArgs&, const ::config::Config&) {
    return std::unexpected(not_available("board list"));
}

}  // namespace commands::board
