#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <support/platform/file.hpp>
#include <support/platform/hidden_console.hpp>
#include <support/platform/secret_text.hpp>
#include <system_error>

namespace support::platform {
namespace {

constexpr const char* k_console_path = "/dev/tty";
constexpr std::array<int, 4> k_signals{SIGINT, SIGTERM, SIGQUIT, SIGHUP};

// A signal handler can reach nothing but static storage, so the terminal to
// restore and its settings live here while a prompt is open (-1: none open).
std::atomic<int> restore_fd{-1};
termios saved_mode{};

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads restore_fd");

extern "C" void restore_and_reraise(int signal_number) {
    const int saved_errno = errno;
    const int fd = restore_fd.load();
    if (fd >= 0) {
        ::tcsetattr(fd, TCSANOW, &saved_mode);
    }
    // SA_RESETHAND has put the default action back; the signal raised again
    // is delivered when this handler returns and ends the process as usual.
    ::raise(signal_number);
    errno = saved_errno;
}

std::string os_error_text() { return std::error_code(errno, std::generic_category()).message(); }

Error console_error(std::string_view what) {
    return make_error(fmt::format("{} {}: {}", what, k_console_path, os_error_text()));
}

}  // namespace

// The console open with echo off and the signal handlers in place; the
// destructor undoes all of it in reverse order.
struct HiddenConsole::State {
    ~State() {
        if (mode_changed_) {
            ::tcsetattr(console_.descriptor(), TCSANOW, &saved_mode);
        }
        restore_fd.store(-1);
        for (std::size_t i = 0; i < k_signals.size(); ++i) {
            if (installed_[i]) {
                ::sigaction(k_signals[i], &previous_[i], nullptr);
            }
        }
    }

    Status open() {
        console_ = File(::open(k_console_path, O_RDWR | O_NOCTTY | O_CLOEXEC));
        const int fd = console_.descriptor();
        if (fd < 0) {
            return std::unexpected(make_error(
                fmt::format("no console to read from: cannot open {}: {}", k_console_path, os_error_text())));
        }
        if (::tcgetattr(fd, &saved_mode) != 0) {
            return std::unexpected(console_error("read the settings of"));
        }
        restore_fd.store(fd);
        install_handlers();
        termios hidden = saved_mode;
        // The line break still shows, so the next output starts on a new line.
        hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK);
        hidden.c_lflag |= static_cast<tcflag_t>(ECHONL | ICANON);
        // Flushing drops input typed before the prompt, which was echoed.
        if (::tcsetattr(fd, TCSAFLUSH, &hidden) != 0) {
            return std::unexpected(console_error("turn off echo on"));
        }
        mode_changed_ = true;
        return {};
    }

    Status write_all(std::string_view text) const {
        while (!text.empty()) {
            const ssize_t written = ::write(console_.descriptor(), text.data(), text.size());
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return std::unexpected(console_error("write to"));
            }
            text.remove_prefix(static_cast<std::size_t>(written));
        }
        return {};
    }

    // Read up to the first line break or the end of input; at the end of
    // input the line break is shown all the same, so that what follows does
    // not continue the prompt's line.
    Result<SecretString> read_line() const {
        std::string line;
        line.reserve(256);
        std::array<char, 256> chunk{};
        Status status;
        bool line_ended = false;
        while (true) {
            const ssize_t got = ::read(console_.descriptor(), chunk.data(), chunk.size());
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                status = std::unexpected(console_error("read from"));
                break;
            }
            if (got == 0) {
                break;
            }
            const std::string_view piece(chunk.data(), static_cast<std::size_t>(got));
            const std::size_t end = piece.find('\n');
            platform::append_keeping_secret(line, piece.substr(0, end));
            if (end != std::string_view::npos) {
                line_ended = true;
                break;
            }
        }
        support::platform::secure_zero(chunk.data(), chunk.size());
        if (status && !line_ended) {
            status = write_all("\n");
        }
        if (!status) {
            wipe(line);
            return std::unexpected(std::move(status).error());
        }
        return SecretString(std::move(line));
    }

    void install_handlers() {
        for (std::size_t i = 0; i < k_signals.size(); ++i) {
            struct sigaction current {};
            if (::sigaction(k_signals[i], nullptr, &current) != 0 || current.sa_handler != SIG_DFL) {
                // An ignored signal stays ignored.
                continue;
            }
            struct sigaction action {};
            action.sa_handler = restore_and_reraise;
            action.sa_flags = SA_RESETHAND;
            sigemptyset(&action.sa_mask);
            installed_[i] = ::sigaction(k_signals[i], &action, &previous_[i]) == 0;
        }
    }

    File console_;
    bool mode_changed_ = false;
    std::array<struct sigaction, k_signals.size()> previous_{};
    std::array<bool, k_signals.size()> installed_{};
};

HiddenConsole::HiddenConsole() : state_(std::make_unique<State>()) {}
HiddenConsole::~HiddenConsole() = default;
Status HiddenConsole::open() { return state_->open(); }
Status HiddenConsole::write(std::string_view text) { return state_->write_all(text); }
Result<SecretString> HiddenConsole::read_line() { return state_->read_line(); }

}  // namespace support::platform
