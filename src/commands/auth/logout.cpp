#include <commands/auth/logout.hpp>

#include <commands/context.hpp>

namespace commands::auth::logout {

support::Status run(const cli::AuthLogoutArgs&) { return std::unexpected(not_available("auth logout")); }

}  // namespace commands::auth::logout
