#include <commands/context.hpp>
#include <commands/render.hpp>
#include <commands/user/mod.hpp>
#include <ov/api.hpp>
#include <support/output.hpp>
#include <support/table.hpp>

namespace commands::user {

support::Status run(const cli::UserListArgs& args, const ::config::Config& config) {
    OV_TRY_ASSIGN(const auto client, client_from_cfg(config));
    // An empty query filters nothing; a query of spaces is the user's to send.
    std::optional<std::string> query;
    if (args.query && !args.query->empty()) {
        query = args.query;
    }
    OV_TRY_ASSIGN(const auto users,
                  support::with_context(ov::api::list_users(client, args.top, query), "list users"));
    if (print_json_or_empty(args.json, users, "No users matched.")) {
        return {};
    }
    support::table::Table table{{"LOGIN", "FULL NAME", "EMAIL"}, {}};
    for (const ov::models::User& user : users) {
        table.rows.push_back({user.login, user.fullName, user.email});
    }
    support::output::print_table(table);
    return {};
}

}  // namespace commands::user
