#include <fmt/format.h>
#include <unistd.h>

#include <support/fatal.hpp>
#include <support/fs.hpp>
#include <support/output.hpp>
#include <support/safe_text.hpp>
#include <support/terminal.hpp>

namespace support::output {

void print_raw(std::string_view text) {
    if (const std::error_code failed = fs::write_all(STDOUT_FILENO, text)) {
        // A reader that stops early (`ov list | head -1`) is normal use.
        if (failed == std::errc::broken_pipe) {
            support::end_by_sigpipe();
        }
        support::fatal(fmt::format("internal failure: failed printing to stdout: {} (os error {})",
                                   failed.message(), failed.value()));
    }
}

void print(std::string_view text) { print_raw(support::safe_text(text)); }

void eprint(std::string_view text) { (void)fs::write_all(STDERR_FILENO, text); }

void println_raw(std::string_view line) {
    std::string text;
    text.reserve(line.size() + 1);
    text.append(line);
    text.push_back('\n');
    print_raw(text);
}

void println(std::string_view line) {
    std::string text = support::safe_text(line);
    text.push_back('\n');
    print_raw(text);
}

void print_table(const support::table::Table& table) {
    support::table::render_to(table, support::terminal::stdout_width(),
                              [](std::string_view piece) { print_raw(piece); });
    print_raw("\n");
}

}  // namespace support::output
