#include <commands/user/mod.hpp>

#include <commands/context.hpp>

namespace commands::user {

support::Status list(const cli::UserListArgs&, const ::config::Config&) {
    return std::unexpected(not_available("user list"));
}

}  // namespace commands::user
