#pragma once

#include <cstddef>
#include <string_view>
#include <support/table.hpp>

// Everything the program prints on standard output goes through here, so that
// a failed write is handled in one place: a reader that has gone away (EPIPE)
// ends the process silently by SIGPIPE; any other failure is an internal
// failure, reported on standard error, and the process exits with status 101.
// Writes are not buffered, so a prompt is visible before input is read and
// output keeps its order with the log lines and reports on standard error.
//
// Text and lines are written in their safe form (support::safe_text), so
// whatever a command prints of the tracker's text cannot steer the terminal.
// Documents that must reach standard output byte for byte (JSON, help with
// its colours, completion scripts) go through the raw forms; log lines, which
// escape their own fields, go to standard error.
namespace support::output {

// Write the safe form of `text` to standard output.
void print(std::string_view text);

// Write the safe form of `line` and a line break.
void println(std::string_view line);

// Write `text` to standard output exactly as it is.
void print_raw(std::string_view text);

// Write `line` exactly as it is and a line break.
void println_raw(std::string_view line);

// Write `text` to standard error as is. A failed write is ignored: there is
// nowhere left to report it.
void eprint(std::string_view text);

// Render `table` (its cells in their safe form, fitted to the terminal's width when standard output is a
// terminal whose size can be read) and print it followed by a line break.
void print_table(const support::table::Table& table);

}  // namespace support::output
