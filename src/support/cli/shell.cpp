#include <support/cli/shell.hpp>

namespace support::cli {

std::string_view shell_name(Shell shell) { return k_shell_names[static_cast<std::size_t>(shell)]; }

std::optional<Shell> shell_from_name(std::string_view name) {
    for (std::size_t i = 0; i < k_shell_names.size(); ++i) {
        if (k_shell_names[i] == name) {
            return static_cast<Shell>(i);
        }
    }
    return std::nullopt;
}

}  // namespace support::cli
