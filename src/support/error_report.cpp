#include <fmt/format.h>

#include <support/error_report.hpp>
#include <support/safe_text.hpp>

namespace support {

std::string error_report(const Error& error) {
    std::string out = "Error: " + safe_text(error.message());
    const std::vector<std::string> causes = error.causes();
    if (!causes.empty()) {
        out += "\n\nCaused by:";
        const bool numbered = causes.size() > 1;
        const std::string_view continuation = numbered ? "       " : "    ";
        for (std::size_t index = 0; index < causes.size(); ++index) {
            out += '\n';
            out += numbered ? fmt::format("{:>5}: ", index) : std::string("    ");
            for (char c : safe_text(causes[index])) {
                out += c;
                if (c == '\n') {
                    out += continuation;
                }
            }
        }
    }
    out += '\n';
    return out;
}

}  // namespace support
