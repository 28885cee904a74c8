#include <commands/issue/set_state.hpp>

#include <commands/context.hpp>

namespace commands::issue::set_state {

support::Status run(cli::IssueSetStateArgs, const ::config::Config&) {
    return std::unexpected(not_available("issue set-state"));
}

}  // namespace commands::issue::set_state
