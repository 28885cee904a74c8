// Table layout with arbitrary cell text: cells are separated by tabs, rows by
// line feeds (a cell keeps its other control bytes); the first byte chooses
// the width.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <support/table.hpp>

#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t width = data[0];
    support::table::Table table;
    for (const std::string& line : fuzz::split(fuzz::text_of(data + 1, size - 1), '\n')) {
        // Cell text with line breaks of its own: a vertical tab stands for one.
        std::vector<std::string> cells = fuzz::split(line, '\t');
        for (std::string& cell : cells) {
            for (char& c : cell) {
                c = c == '\v' ? '\n' : c;
            }
        }
        if (table.header.empty()) {
            table.header = std::move(cells);
        } else {
            table.rows.push_back(std::move(cells));
        }
    }
    const std::string fitted = support::table::render(table, width);
    const std::string natural = support::table::render(table, std::nullopt);
    // Without a width the table is laid out as if it had all the room it needs.
    fuzz::require(support::table::render(table, 1 << 20) == natural);
    std::string pieces;
    support::table::render_to(table, width, [&pieces](std::string_view piece) { pieces += piece; });
    fuzz::require(pieces == fitted);
    return 0;
}
