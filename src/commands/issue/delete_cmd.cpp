#include <commands/issue/delete_cmd.hpp>

#include <commands/context.hpp>

namespace commands::issue::delete_cmd {

support::Status run(cli::IssueDeleteArgs, const ::config::Config&) {
    return std::unexpected(not_available("issue delete"));
}

}  // namespace commands::issue::delete_cmd
