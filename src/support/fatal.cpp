#include <support/fatal.hpp>

#include <support/platform/file.hpp>
#include <support/platform/startup.hpp>

namespace support {

void fatal(std::string report) {
    if (report.empty() || report.back() != '\n') {
        report.push_back('\n');
    }
    platform::write_standard_error(report);
    platform::exit_at_once(101);
}

void end_by_sigpipe() { platform::end_as_closed_pipe(); }

}  // namespace support
