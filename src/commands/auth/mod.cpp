#include <commands/auth/mod.hpp>

#include <commands/auth/list.hpp>
#include <commands/auth/login.hpp>
#include <commands/auth/logout.hpp>
#include <commands/auth/use_cmd.hpp>
#include <commands/auth/verify.hpp>
#include <support/overloaded.hpp>

namespace commands::auth {

support::Status run(const cli::AuthCommands& commands, std::optional<std::filesystem::path> config_path,
                    std::optional<std::string> instance) {
    return std::visit(
        support::Overloaded{
            [&](const cli::AuthLoginArgs& args) { return login::run(args, config_path, instance); },
            [&](const cli::AuthListArgs& args) { return list::run(args); },
            [&](const cli::AuthUseArgs& args) { return use_cmd::run(args); },
            [&](const cli::AuthLogoutArgs& args) { return logout::run(args); },
            [&](const cli::AuthVerifyArgs& args) { return verify::run(args, config_path, instance); },
        },
        commands);
}

}  // namespace commands::auth
