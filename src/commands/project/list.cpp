#include <commands/project/mod.hpp>

#include <commands/context.hpp>

namespace commands::project {

support::Status list(const cli::ProjectListArgs&, const ::config::Config&) {
    return std::unexpected(not_available("project list"));
}

}  // namespace commands::project
