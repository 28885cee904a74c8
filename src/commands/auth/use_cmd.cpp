#include <commands/auth/use_cmd.hpp>

#include <commands/context.hpp>

namespace commands::auth::use_cmd {

support::Status run(const cli::AuthUseArgs&) { return std::unexpected(not_available("auth use")); }

}  // namespace commands::auth::use_cmd
