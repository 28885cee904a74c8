#include <commands/work/add.hpp>

#include <commands/context.hpp>

namespace commands::work::add {

support::Status run(const cli::WorkAddArgs&, const ::config::Config&) {
    return std::unexpected(not_available("work add"));
}

}  // namespace commands::work::add
