#include <commands/completions.hpp>

#include <commands/context.hpp>

namespace commands::completions {

support::Status run(const cli::CompletionsArgs&) { return std::unexpected(not_available("completions")); }

}  // namespace commands::completions
