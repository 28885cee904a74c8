#include <support/fatal.hpp>

#include <unistd.h>

#include <support/fs.hpp>

namespace support {

void fatal(std::string report) {
    if (report.empty() || report.back() != '\n') {
        report.push_back('\n');
    }
    // A failed write cannot be reported anywhere.
    (void)fs::write_all(STDERR_FILENO, report);
    ::_exit(101);
}

}  // namespace support
