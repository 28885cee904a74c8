#pragma once

#include <string_view>

#include <support/error.hpp>

// The yes/no question of the commands that delete something.
namespace commands {

// Print `prompt` on standard output (also in quiet mode), read one line from
// standard input and answer whether it is "y" or "yes" once surrounding
// white space is trimmed and ASCII letters are lower-cased. Anything else
// is a no: another answer, an empty line, end of input, a standard input
// that is closed, and a line too long to be an answer. A standard input
// that cannot be read (a directory, an I/O error) fails with the context
// "read confirmation from stdin": no answer is not the answer no.
support::Result<bool> confirm(std::string_view prompt);

// Whether `line` is a yes by the rule of `confirm`.
bool is_yes(std::string_view line);

}  // namespace commands
