#include <commands/project/mod.hpp>

#include <commands/context.hpp>

namespace commands::project {

support::Status show(const cli::ProjectShowArgs&, const ::config::Config&) {
    return std::unexpected(not_available("project show"));
}

}  // namespace commands::project
