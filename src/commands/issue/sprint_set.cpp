#include <commands/issue/sprint_set.hpp>

#include <commands/context.hpp>

namespace commands::issue::sprint_set {

support::Status run(cli::IssueSprintSetArgs, const ::config::Config&) {
    return std::unexpected(not_available("issue sprint set"));
}

}  // namespace commands::issue::sprint_set
