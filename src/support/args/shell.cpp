#include <support/args/shell.hpp>

namespace support::args {

std::optional<Shell> shell_from_name(std::string_view name) {
    for (std::size_t i = 0; i < k_shell_names.size(); ++i) {
        if (k_shell_names[i] == name) {
            return static_cast<Shell>(i);
        }
    }
    return std::nullopt;
}

}  // namespace support::args
