#include <commands/auth/list.hpp>

#include <commands/context.hpp>

namespace commands::auth::list {

support::Status run(const cli::AuthListArgs&) { return std::unexpected(not_available("auth list")); }

}  // namespace commands::auth::list
