#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <support/json/writer.hpp>

// JSON documents on standard output, through support/output.hpp (raw: they
// must arrive byte for byte).
namespace support::output {

// Print `value` in the house JSON layout followed by a line break.
void print_json(const nlohmann::ordered_json& value);

// Print a JSON array of `count` elements in the house layout, exactly as
// written, followed by a line break, `write_element(writer, index)` writing each element. The text
// goes out in pieces of about 64 KiB as it is written, so a long array is
// never held whole.
void print_json_array(std::size_t count,
                      const std::function<void(support::json::Writer&, std::size_t)>& write_element);

}  // namespace support::output
