#include <commands/confirm.hpp>

#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <support/output.hpp>
#include <support/unicode.hpp>

namespace commands {

namespace {

// Longer than any answer: a line that reaches it is a no without reading on,
// so endless input without a line break cannot hold the command.
constexpr std::size_t k_longest_answer = 4096;

// One line of standard input without its line break, read a byte at a time
// so that nothing after it is taken from a shared input; absent when input
// fails or the line reaches k_longest_answer.
std::optional<std::string> read_answer() {
    std::string line;
    while (line.size() < k_longest_answer) {
        char c = 0;
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0 || c == '\n') {
            return line;
        }
        line.push_back(c);
    }
    return std::nullopt;
}

}  // namespace

bool is_yes(std::string_view line) {
    const std::string answer = support::unicode::ascii_lowercase(support::unicode::trim(line));
    return answer == "y" || answer == "yes";
}

bool confirm(std::string_view prompt) {
    // Output is unbuffered, so the prompt is on the screen before the read.
    support::output::print(prompt);
    const auto answer = read_answer();
    return answer && is_yes(*answer);
}

}  // namespace commands
