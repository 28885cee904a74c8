#include <fmt/format.h>

#include <commands/user/mod.hpp>
#include <support/output.hpp>
#include <support/overloaded.hpp>

namespace commands::user {

support::Status run(const cli::UserCommands& commands, std::optional<std::filesystem::path> config_path,
                    std::optional<std::string> instance) {
    OV_TRY_ASSIGN(const auto active, ::config::Config::load_active(config_path, instance));
    return std::visit(support::Overloaded{
                          [&](const cli::UserMeArgs& args) { return me(args, active.config); },
                          [&](const cli::UserListArgs& args) { return list(args, active.config); },
                          [&](const cli::UserShowArgs& args) { return show(args, active.config); },
                      },
                      commands);
}

void print_user_line(const ov::models::User& user) {
    if (user.fullName.empty()) {
        support::output::println(user.login);
        return;
    }
    support::output::println(fmt::format("{} ({})", user.login, user.fullName));
}

}  // namespace commands::user
