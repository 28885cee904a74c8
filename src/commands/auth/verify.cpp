#include <commands/auth/verify.hpp>

#include <commands/context.hpp>

namespace commands::auth::verify {

support::Status run(const cli::AuthVerifyArgs&, std::optional<std::filesystem::path>, std::optional<std::string>) { return std::unexpected(not_available("auth verify")); }

}  // namespace commands::auth::verify
