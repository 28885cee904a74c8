#include <commands/update.hpp>

#include <commands/context.hpp>

namespace commands::update {

support::Status run(const cli::UpdateArgs&) { return std::unexpected(not_available("update")); }

}  // namespace commands::update
