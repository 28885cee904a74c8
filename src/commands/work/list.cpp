#include <commands/work/list.hpp>

#include <commands/context.hpp>

namespace commands::work::list {

support::Status run(const cli::WorkListArgs&, const ::config::Config&) { return std::unexpected(not_available("work list")); }

}  // namespace commands::work::list
