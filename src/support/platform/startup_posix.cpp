#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <support/platform/startup.hpp>

namespace support::platform {

namespace {

// A standard stream closed by the caller (`ov list >&-`) leaves its
// descriptor free, and the next file or socket the program opens takes it:
// the output would then go into that connection or file, and the command
// would seem to succeed. Each free slot gets /dev/null opened the other way
// round, so that using the stream still fails as on a closed one (EBADF).
void hold_closed_standard_descriptors() {
    constexpr struct {
        int descriptor;
        int flags;
    } k_streams[] = {{STDIN_FILENO, O_WRONLY}, {STDOUT_FILENO, O_RDONLY}, {STDERR_FILENO, O_RDONLY}};
    for (const auto& stream : k_streams) {
        if (::fcntl(stream.descriptor, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // The lower slots are all taken by now, so this is the free one.
        const int opened = ::open("/dev/null", stream.flags);
        if (opened >= 0 && opened != stream.descriptor) {
            ::dup2(opened, stream.descriptor);
            ::close(opened);
        }
    }
}

}  // namespace

void prepare_standard_streams() {
    hold_closed_standard_descriptors();
    // A closed pipe on standard output must show up as a failed write, not as
    // death by signal.
    std::signal(SIGPIPE, SIG_IGN);
}

void restore_console_output() {}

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
