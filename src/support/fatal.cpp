#include <support/fatal.hpp>

#include <signal.h>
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

void end_by_sigpipe() {
    // main ignores SIGPIPE so that every failed write is seen; this one is
    // meant to end the process the way the signal does.
    ::signal(SIGPIPE, SIG_DFL);
    sigset_t pipe_only;
    ::sigemptyset(&pipe_only);
    ::sigaddset(&pipe_only, SIGPIPE);
    ::pthread_sigmask(SIG_UNBLOCK, &pipe_only, nullptr);
    ::raise(SIGPIPE);
    ::_exit(128 + SIGPIPE);
}

}  // namespace support
