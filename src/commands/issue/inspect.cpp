#include <commands/issue/inspect.hpp>

#include <commands/context.hpp>

namespace commands::issue::inspect {

support::Status run(cli::IssueInspectArgs, const ::config::Config&) {
    return std::unexpected(not_available("issue inspect"));
}

}  // namespace commands::issue::inspect
