#include <csignal>
#include <support/platform/startup.hpp>

namespace support::platform {

void prepare_standard_streams() {
    // A closed pipe on standard output must show up as a failed write, not as
    // death by signal.
    std::signal(SIGPIPE, SIG_IGN);
}

std::vector<std::string> command_line(int argc, char** argv) { return {argv, argv + argc}; }

}  // namespace support::platform
