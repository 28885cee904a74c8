#pragma once

#include <ov/models.hpp>
#include <string_view>
#include <support/output.hpp>
#include <vector>

// Printing tracker records the way every command does.
namespace commands {

// Print `value` (a record or a list of records) in the house JSON layout,
// followed by a line break.
template <class T>
void print_records_json(const T& value) {
    support::output::println_raw(ov::models::to_json_text(value));
}

// With `json`, print `records` as a JSON array (`[]` when empty); otherwise,
// when there are none, print `empty_line`. Returns whether that was the whole
// output, so that the caller renders its table only when it was not.
template <class T>
bool print_json_or_empty(bool json, const std::vector<T>& records, std::string_view empty_line) {
    if (json) {
        print_records_json(records);
        return true;
    }
    if (records.empty()) {
        support::output::println(empty_line);
        return true;
    }
    return false;
}

}  // namespace commands
