#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <support/platform/startup.hpp>

namespace support::platform {

void prepare_standard_streams() {
    // A closed pipe on standard output must show up as a failed write, not as
    // death by signal.
    std::signal(SIGPIPE, SIG_IGN);
}

void remove_moved_aside_executable() {}

void end_as_closed_pipe() {
    // main ignores SIGPIPE so that every failed write is seen; this one is
    // meant to end the process the way the signal does.
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t pipe_only;
    ::sigemptyset(&pipe_only);
    ::sigaddset(&pipe_only, SIGPIPE);
    ::pthread_sigmask(SIG_UNBLOCK, &pipe_only, nullptr);
    ::raise(SIGPIPE);
    ::_exit(128 + SIGPIPE);
}

std::vector<std::string> command_line(int argc, char** argv) { return {argv, argv + argc}; }

}  // namespace support::platform
