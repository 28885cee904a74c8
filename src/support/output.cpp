#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <support/fatal.hpp>
#include <support/json/writer.hpp>
#include <support/output.hpp>
#include <support/terminal.hpp>

namespace support::output {

namespace {

// Write all of `text` to `fd`; the errno of a failed write, else 0.
int write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

}  // namespace

void print(std::string_view text) {
    if (const int code = write_all(STDOUT_FILENO, text); code != 0) {
        support::fatal(fmt::format("internal failure: failed printing to stdout: {} (os error {})",
                                   std::strerror(code), code));
    }
}

void eprint(std::string_view text) { (void)write_all(STDERR_FILENO, text); }

void println(std::string_view line) {
    std::string text;
    text.reserve(line.size() + 1);
    text.append(line);
    text.push_back('\n');
    print(text);
}

void print_table(const support::table::Table& table) {
    support::table::render_to(table, support::terminal::stdout_width(),
                              [](std::string_view piece) { print(piece); });
    print("\n");
}

void print_json(const nlohmann::ordered_json& value) { println(support::json::pretty(value)); }

}  // namespace support::output
