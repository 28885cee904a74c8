#include <commands/user/mod.hpp>

#include <commands/context.hpp>

namespace commands::user {

support::Status me(const cli::UserMeArgs&, const ::config::Config&) {
    return std::unexpected(not_available("user me"));
}

}  // namespace commands::user
