#include <commands/issue/set_estimation.hpp>

#include <commands/context.hpp>

namespace commands::issue::set_estimation {

support::Status run(cli::IssueSetEstimationArgs, const ::config::Config&) {
    return std::unexpected(not_available("issue set-estimation"));
}

}  // namespace commands::issue::set_estimation
