#include <commands/work/check.hpp>

#include <commands/context.hpp>

namespace commands::work::check {

support::Status run(const cli::WorkCheckArgs&, const ::config::Config&) { return std::unexpected(not_available("work check")); }

}  // namespace commands::work::check
