#include <support/output.hpp>

#include <support/fatal.hpp>
#include <support/platform/file.hpp>
#include <support/platform/terminal.hpp>
#include <support/safe_text.hpp>

namespace support::output {

void print_raw(std::string_view text) {
    const auto delivered = platform::write_standard_output(text);
    if (!delivered) {
        support::fatal("internal failure: failed printing to stdout: " + delivered.error().message());
    }
    // A reader that stops early (`ov list | head -1`) is normal use.
    if (*delivered == platform::Delivery::reader_gone) {
        support::end_by_sigpipe();
    }
}

void print(std::string_view text) { print_raw(support::safe_text(text)); }

void eprint(std::string_view text) { platform::write_standard_error(text); }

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
    support::table::render_to(table, support::platform::stdout_width(),
                              [](std::string_view piece) { print_raw(piece); });
    print_raw("\n");
}

}  // namespace support::output
