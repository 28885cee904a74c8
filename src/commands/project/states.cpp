#include <commands/project/mod.hpp>

#include <commands/context.hpp>

namespace commands::project {

support::Status states(const cli::ProjectStatesArgs&, const ::config::Config&) {
    return std::unexpected(not_available("project states"));
}

}  // namespace commands::project
