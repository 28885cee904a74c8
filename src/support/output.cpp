#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <support/fatal.hpp>
#include <support/output.hpp>
#include <support/terminal.hpp>

namespace support::output {

void print(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int code = errno;
            support::fatal(
                fmt::format("internal failure: failed printing to stdout: {} (os error {})", std::strerror(code), code));
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

void println(std::string_view line) {
    std::string text;
    text.reserve(line.size() + 1);
    text.append(line);
    text.push_back('\n');
    print(text);
}

void print_table(const support::table::Table& table) {
    println(support::table::render(table, support::terminal::stdout_width()));
}

void print_json(const nlohmann::ordered_json& value) {
    // Without ASCII escaping nlohmann escapes exactly '"', '\\' and control
    // characters (\u00xx in lower case); `replace` keeps it from throwing on
    // invalid UTF-8.
    println(value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace support::output
