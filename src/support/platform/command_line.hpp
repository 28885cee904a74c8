#pragma once

#include <string>
#include <vector>

namespace support::platform {

// The Windows command line that hands `argv` to a program as exactly these
// arguments, by the quoting rules of the Microsoft C runtime (and of
// CommandLineToArgvW): an argument with a space, a tab or a double quote, or
// an empty one, is put in double quotes; a double quote inside is escaped
// with a backslash, and the backslashes before it or before the closing
// quote are doubled. Pure text work, so it is built and tested everywhere.
std::string quote_command_line(const std::vector<std::string>& argv);

}  // namespace support::platform
