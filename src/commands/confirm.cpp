#include <commands/confirm.hpp>

#include <string>
#include <support/output.hpp>
#include <support/platform/file.hpp>
#include <support/unicode.hpp>

namespace commands {

namespace {

// Longer than any answer: a line that reaches it is a no without reading on,
// so endless input without a line break cannot hold the command.
constexpr std::size_t k_longest_answer = 4096;

// One line of standard input without its line break, read a byte at a time
// so that nothing after it is taken from a shared input. A line that
// reaches k_longest_answer is cut there, which no answer is.
support::Result<std::string> read_answer() {
    std::string line;
    while (line.size() < k_longest_answer) {
        // A closed standard input has nothing to say, like one at its end.
        OV_TRY_ASSIGN(const std::optional<char> c, support::platform::read_standard_input_byte());
        if (!c || *c == '\n') {
            return line;
        }
        line.push_back(*c);
    }
    return line;
}

}  // namespace

bool is_yes(std::string_view line) {
    const std::string answer = support::unicode::ascii_lowercase(support::unicode::trim(line));
    return answer == "y" || answer == "yes";
}

support::Result<bool> confirm(std::string_view prompt) {
    // Output is unbuffered, so the prompt is on the screen before the read.
    support::output::print(prompt);
    OV_TRY_ASSIGN(const std::string answer,
                  support::with_context(read_answer(), "read confirmation from stdin"));
    return is_yes(answer);
}

}  // namespace commands
