#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Bordered ASCII tables:
//
//     +------+-------+
//     | Name | State |
//     +==============+
//     | a    | Open  |
//     |------+-------|
//     | b    | Done  |
//     +------+-------+
namespace support::table {

struct Table {
    std::vector<std::string> header;
    // Rows shorter than the widest row or the header get empty cells.
    std::vector<std::vector<std::string>> rows;
};

// Render `table` as its lines joined by line breaks, without a trailing line
// break. Cells are shown in their safe form (support::safe_text), and widths
// count that form. With `width`, columns are narrowed (their text wrapped at spaces,
// longer words split) so that the table fits in `width` columns where it can;
// columns that fit at their natural width keep it. Without `width` every
// column is as wide as its longest line. No cell text is ever cut off. A table
// without columns renders as "".
std::string render(const Table& table, std::optional<std::size_t> width);

// The text of render(table, width), handed to `write` in consecutive pieces
// of about 64 KiB instead of as one string, so that printing a long table
// does not hold all of its text at once. Nothing is written for a table
// without columns.
void render_to(const Table& table, std::optional<std::size_t> width,
               const std::function<void(std::string_view)>& write);

}  // namespace support::table
