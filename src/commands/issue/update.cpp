#include <commands/issue/update.hpp>

#include <commands/context.hpp>

namespace commands::issue::update {

support::Status run(cli::IssueUpdateArgs, const ::config::Config&) {
    return std::unexpected(not_available("issue update"));
}

}  // namespace commands::issue::update
