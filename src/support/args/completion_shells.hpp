#pragma once

#include <string>
#include <string_view>
#include <support/args/command.hpp>

// The generator of each shell's completion script. `root` must be finalized.
namespace support::args::completion {

std::string bash_script(const Command& root, std::string_view bin_name);
std::string elvish_script(const Command& root, std::string_view bin_name);
std::string fish_script(const Command& root, std::string_view bin_name);
std::string powershell_script(const Command& root, std::string_view bin_name);
std::string zsh_script(const Command& root, std::string_view bin_name);

}  // namespace support::args::completion
