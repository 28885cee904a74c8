#include <commands/auth/login.hpp>

#include <commands/context.hpp>

namespace commands::auth::login {

support::Status run(const cli::AuthLoginArgs&, std::optional<std::filesystem::path>, std::optional<std::string>) { return std::unexpected(not_available("auth login")); }

}  // namespace commands::auth::login
