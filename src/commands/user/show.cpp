#include <commands/user/mod.hpp>

#include <commands/context.hpp>

namespace commands::user {

support::Status show(const cli::UserShowArgs&, const ::config::Config&) {
    return std::unexpected(not_available("user show"));
}

}  // namespace commands::user
