#include <commands/issue/daily_sync.hpp>

#include <commands/context.hpp>

namespace commands::issue::daily_sync {

support::Status run(cli::IssueDailySyncArgs, const ::config::Config&) {
    return std::unexpected(not_available("issue daily-sync"));
}

}  // namespace commands::issue::daily_sync
