#include <fmt/format.h>

#include <commands/context.hpp>
#include <commands/issue_id.hpp>
#include <commands/render.hpp>
#include <commands/user/mod.hpp>
#include <ov/api.hpp>
#include <support/output.hpp>

namespace commands::user {

support::Status run(const cli::UserShowArgs& args, const ::config::Config& config) {
    OV_TRY_ASSIGN(const auto client, client_from_cfg(config));
    OV_TRY(require_id(args.login, IdRole::login));
    OV_TRY_ASSIGN(const auto user, support::with_context(ov::api::get_user(client, args.login),
                                                         fmt::format("get user {}", args.login)));
    if (args.json) {
        print_records_json(user);
        return {};
    }
    support::output::print(
        fmt::format("login:     {}\n"
                    "full name: {}\n"
                    "email:     {}\n"
                    "banned:    {}\n"
                    "id:        {}\n",
                    user.login, user.fullName, user.email, user.banned, user.id));
    return {};
}

}  // namespace commands::user
