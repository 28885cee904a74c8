#include <commands/config/view.hpp>

namespace commands::config::view {

support::Status run(const ::config::Config& config) { return config.print_raw(); }

}  // namespace commands::config::view
