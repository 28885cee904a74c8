#include <commands/issue/link.hpp>

#include <commands/context.hpp>

namespace commands::issue::link {

support::Status run_link(cli::IssueLinkArgs, const ::config::Config&, Action action) {
    return std::unexpected(not_available(action == Action::link ? "issue link" : "issue unlink"));
}

}  // namespace commands::issue::link
