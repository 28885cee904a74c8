#include <commands/context.hpp>
#include <commands/render.hpp>
#include <commands/user/mod.hpp>
#include <ov/api.hpp>
#include <support/output.hpp>

namespace commands::user {

support::Status run(const cli::UserMeArgs& args, const ::config::Config& config) {
    OV_TRY_ASSIGN(const auto client, client_from_cfg(config));
    OV_TRY_ASSIGN(const auto user, support::with_context(ov::api::get_user_me(client), "fetch /users/me"));
    if (args.json) {
        print_records_json(user);
        return {};
    }
    print_user_line(user);
    return {};
}

}  // namespace commands::user
