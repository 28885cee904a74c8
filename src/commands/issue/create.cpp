#include <commands/issue/create.hpp>

#include <commands/context.hpp>

namespace commands::issue::create {

support::Status run(cli::IssueCreateArgs, const ::config::Config&) {
    return std::unexpected(not_available("issue create"));
}

}  // namespace commands::issue::create
