#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <string_view>
#include <support/json/writer.hpp>
#include <support/table.hpp>

// Everything the program prints on standard output goes through here, so that
// a failed write is handled in one place: it is an internal failure, reported
// on standard error, and the process exits with status 101. Writes are not
// buffered, so a prompt is visible before input is read and log lines keep
// their place between command output.
namespace support::output {

// Write `text` to standard output as is.
void print(std::string_view text);

// Write `line` and a line break.
void println(std::string_view line);

// Write `text` to standard error as is. A failed write is ignored: there is
// nowhere left to report it.
void eprint(std::string_view text);

// Render `table` (fitted to the terminal's width when standard output is a
// terminal whose size can be read) and print it followed by a line break.
void print_table(const support::table::Table& table);

// Print `value` in the house JSON layout followed by a line break.
void print_json(const nlohmann::ordered_json& value);

// Print a JSON array of `count` elements in the house layout followed by a
// line break, `write_element(writer, index)` writing each element. The text
// goes out in pieces of about 64 KiB as it is written, so a long array is
// never held whole.
void print_json_array(std::size_t count,
                      const std::function<void(support::json::Writer&, std::size_t)>& write_element);

}  // namespace support::output
