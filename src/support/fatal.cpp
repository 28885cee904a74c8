#include <support/fatal.hpp>

#include <unistd.h>

#include <support/fs.hpp>
#include <support/platform/startup.hpp>

namespace support {

void fatal(std::string report) {
    if (report.empty() || report.back() != '\n') {
        report.push_back('\n');
    }
    // A failed write cannot be reported anywhere.
    (void)fs::write_all(STDERR_FILENO, report);
    ::_exit(101);
}

void end_by_sigpipe() { platform::end_as_closed_pipe(); }

}  // namespace support
