#include <commands/config/show.hpp>

namespace commands::config::show {

void run(const ::config::Config& config) { config.print_masked(); }

}  // namespace commands::config::show
