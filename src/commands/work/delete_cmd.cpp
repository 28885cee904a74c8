#include <commands/work/delete_cmd.hpp>

#include <commands/context.hpp>

namespace commands::work::delete_cmd {

support::Status run(const cli::WorkDeleteArgs&, const ::config::Config&) {
    return std::unexpected(not_available("work delete"));
}

}  // namespace commands::work::delete_cmd
