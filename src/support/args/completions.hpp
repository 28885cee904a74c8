#pragma once

#include <string>
#include <string_view>
#include <support/args/command.hpp>
#include <support/args/shell.hpp>

// Shell completion scripts generated from a command definition, the same
// definition that drives parsing and help.
namespace support::args {

// The completion script of `shell` for the command tree `root` (finalized
// first if needed), registered for the program name `bin_name`. The script
// offers every subcommand path (the `help` paths included), the options of
// each level, the possible values of choice arguments and file names for
// path arguments.
std::string completion_script(Shell shell, const Command& root, std::string_view bin_name);

}  // namespace support::args
