#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace support::args {

// The shells a completion script can be generated for.
enum class Shell { bash, elvish, fish, powershell, zsh };

// The command-line names of the shells, in the order of `Shell`.
inline constexpr std::array<std::string_view, 5> k_shell_names = {"bash", "elvish", "fish", "powershell",
                                                                  "zsh"};

std::optional<Shell> shell_from_name(std::string_view name);

}  // namespace support::args
