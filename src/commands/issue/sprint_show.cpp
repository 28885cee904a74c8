#include <commands/issue/sprint_show.hpp>

#include <commands/context.hpp>

namespace commands::issue::sprint_show {

support::Status run(cli::IssueSprintShowArgs, const ::config::Config&) {
    return std::unexpected(not_available("issue sprint show"));
}

}  // namespace commands::issue::sprint_show
