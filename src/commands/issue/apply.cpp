#include <commands/issue/apply.hpp>

#include <commands/context.hpp>

namespace commands::issue::apply {

support::Status run(cli::IssueApplyArgs, const ::config::Config&) {
    return std::unexpected(not_available("issue apply"));
}

}  // namespace commands::issue::apply
