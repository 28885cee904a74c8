#include <commands/work/mod.hpp>

#include <commands/context.hpp>
#include <commands/work/add.hpp>
#include <commands/work/check.hpp>
#include <commands/work/delete_cmd.hpp>
#include <commands/work/list.hpp>
#include <support/overloaded.hpp>

namespace commands::work {

support::Status run(const cli::WorkCommands& commands, std::optional<std::filesystem::path> config_path,
                    std::optional<std::string> instance) {
    OV_TRY_ASSIGN(const auto active, ::config::Config::load_active(config_path, instance));
    return explain_refused_token(
        active,
        std::visit(support::Overloaded{
                       [&](const cli::WorkAddArgs& args) { return add::run(args, active.config); },
                       [&](const cli::WorkCheckArgs& args) { return check::run(args, active.config); },
                       [&](const cli::WorkListArgs& args) { return list::run(args, active.config); },
                       [&](const cli::WorkDeleteArgs& args) { return delete_cmd::run(args, active.config); },
                   },
                   commands));
}

}  // namespace commands::work
