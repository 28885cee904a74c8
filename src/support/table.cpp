#include <algorithm>
#include <functional>
#include <support/safe_text.hpp>
#include <support/table.hpp>
#include <support/text.hpp>
#include <support/unicode.hpp>
#include <utility>

namespace support::table {
namespace {

// Rendered text is handed on in pieces of about this size.
constexpr std::size_t k_piece_size = 64 * 1024;

using Cell = std::vector<std::string>;  // the lines of one cell
using Row = std::vector<Cell>;

// The header (when there is one) and then the data rows, by index.
struct RowSequence {
    const Table& table;
    bool has_header = !table.header.empty();

    std::size_t size() const { return table.rows.size() + (has_header ? 1 : 0); }
    const std::vector<std::string>& operator[](std::size_t index) const {
        return has_header ? (index == 0 ? table.header : table.rows[index - 1]) : table.rows[index];
    }
};

std::string_view cell_text(const std::vector<std::string>& cells, std::size_t column) {
    return column < cells.size() ? std::string_view(cells[column]) : std::string_view();
}

// Each column's longest line.
std::vector<std::size_t> natural_widths(const RowSequence& rows, std::size_t columns) {
    std::vector<std::size_t> widths(columns, 0);
    for (std::size_t index = 0; index < rows.size(); ++index) {
        for (std::size_t column = 0; column < columns; ++column) {
            for (std::string_view line : text::split(cell_text(rows[index], column), '\n')) {
                widths[column] = std::max(widths[column], unicode::display_width(line));
            }
        }
    }
    return widths;
}

// The widest line of column `column` once wrapped to `width`.
std::size_t widest_wrapped(const RowSequence& rows, std::size_t column, std::size_t width) {
    std::size_t widest = 0;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        for (std::string_view line : text::split(cell_text(rows[index], column), '\n')) {
            for (const std::string& piece : text::wrap_line(line, width, text::LongWords::split)) {
                widest = std::max(widest, unicode::display_width(piece));
            }
        }
    }
    return widest;
}

// Content widths that fit `total` columns of table: columns no wider than an
// even share of the space left keep their natural width; the others share
// the rest, each shrunk further where its wrapped text needs less.
std::vector<std::size_t> fit_widths(const RowSequence& rows, const std::vector<std::size_t>& natural,
                                    std::size_t total) {
    const std::size_t columns = natural.size();
    const std::size_t chrome = 3 * columns + 1;  // borders, separators and padding
    std::size_t available = total > chrome ? total - chrome : 0;
    std::vector<std::size_t> widths(columns, 0);
    std::vector<bool> fixed(columns, false);
    std::size_t open = columns;

    auto fix = [&](std::size_t column, std::size_t width) {
        widths[column] = width;
        fixed[column] = true;
        available -= std::min(available, width);
        --open;
    };
    auto fix_where = [&](auto&& width_if_fits) {
        bool any = false;
        for (std::size_t column = 0; column < columns; ++column) {
            if (!fixed[column]) {
                // The share grows as columns settle for less than theirs.
                const std::size_t share = std::max<std::size_t>(1, available / open);
                if (auto width = width_if_fits(column, share)) {
                    fix(column, *width);
                    any = true;
                }
            }
        }
        return any;
    };

    while (open > 0 && fix_where([&](std::size_t column, std::size_t share) -> std::optional<std::size_t> {
               return natural[column] <= share ? std::optional(natural[column]) : std::nullopt;
           })) {
    }
    while (open > 0 && fix_where([&](std::size_t column, std::size_t share) -> std::optional<std::size_t> {
               const std::size_t wrapped = widest_wrapped(rows, column, share);
               return wrapped < share ? std::optional(std::max<std::size_t>(1, wrapped)) : std::nullopt;
           })) {
    }
    if (open > 0) {
        const std::size_t share = std::max<std::size_t>(1, available / open);
        std::size_t extra = available > share * open ? available - share * open : 0;
        for (std::size_t column = 0; column < columns; ++column) {
            if (!fixed[column]) {
                widths[column] = share + (extra > 0 ? 1 : 0);
                extra -= extra > 0 ? 1 : 0;
            }
        }
    }
    return widths;
}

void append_rule(std::string& out, const std::vector<std::size_t>& widths, char end, char fill, char joint) {
    out += end;
    for (std::size_t column = 0; column < widths.size(); ++column) {
        if (column > 0) {
            out += joint;
        }
        out.append(widths[column] + 2, fill);
    }
    out += end;
}

void append_row(std::string& out, const Row& row, const std::vector<std::size_t>& widths) {
    std::size_t height = 1;
    for (const Cell& cell : row) {
        height = std::max(height, cell.size());
    }
    for (std::size_t line = 0; line < height; ++line) {
        if (line > 0) {
            out += '\n';
        }
        out += '|';
        for (std::size_t column = 0; column < widths.size(); ++column) {
            const Cell& cell = row[column];
            const std::string empty;
            const std::string& text = line < cell.size() ? cell[line] : empty;
            out += ' ';
            out += text;
            out.append(widths[column] - std::min(widths[column], unicode::display_width(text)) + 1, ' ');
            out += '|';
        }
    }
}

// The lines of each cell of one row, wrapped to `widths` when `wrap`.
Row layout_row(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths, bool wrap) {
    Row row(widths.size());
    for (std::size_t column = 0; column < widths.size(); ++column) {
        for (std::string_view line : text::split(cell_text(cells, column), '\n')) {
            if (!wrap) {
                row[column].emplace_back(line);
                continue;
            }
            for (std::string& piece : text::wrap_line(line, widths[column], text::LongWords::split)) {
                row[column].push_back(std::move(piece));
            }
        }
    }
    return row;
}

bool all_safe(const std::vector<std::string>& cells) {
    return std::all_of(cells.begin(), cells.end(),
                       [](const std::string& cell) { return is_safe_text(cell); });
}

std::vector<std::string> safe_cells(const std::vector<std::string>& cells) {
    std::vector<std::string> out;
    out.reserve(cells.size());
    for (const std::string& cell : cells) {
        out.push_back(safe_text(cell));
    }
    return out;
}

// `table` with every cell in its safe form; absent when that changes nothing,
// the usual case, so that a table is copied only when it must be.
std::optional<Table> escaped(const Table& table) {
    if (all_safe(table.header) &&
        std::all_of(table.rows.begin(), table.rows.end(), [](const auto& row) { return all_safe(row); })) {
        return std::nullopt;
    }
    Table out{safe_cells(table.header), {}};
    out.rows.reserve(table.rows.size());
    for (const auto& row : table.rows) {
        out.rows.push_back(safe_cells(row));
    }
    return out;
}

}  // namespace

void render_to(const Table& unescaped, std::optional<std::size_t> width,
               const std::function<void(std::string_view)>& write) {
    // Widths are those of the text as it is shown.
    const std::optional<Table> safe = escaped(unescaped);
    const Table& table = safe ? *safe : unescaped;
    std::size_t columns = table.header.size();
    for (const auto& row : table.rows) {
        columns = std::max(columns, row.size());
    }
    if (columns == 0) {
        return;
    }
    // Rows are laid out one at a time as they are written, so a long table
    // costs one copy of its text in pieces rather than several whole ones.
    const RowSequence rows{table};
    std::vector<std::size_t> widths = natural_widths(rows, columns);
    std::size_t natural_total = 3 * columns + 1;
    for (std::size_t w : widths) {
        natural_total += w;
    }
    const bool wrap = width && natural_total > *width;
    if (wrap) {
        widths = fit_widths(rows, widths, *width);
    }

    std::string out;
    append_rule(out, widths, '+', '-', '+');
    for (std::size_t index = 0; index < rows.size(); ++index) {
        out += '\n';
        append_row(out, layout_row(rows[index], widths, wrap), widths);
        if (rows.has_header && index == 0) {
            out += '\n';
            append_rule(out, widths, '+', '=', '=');
        } else if (index + 1 < rows.size()) {
            out += '\n';
            append_rule(out, widths, '|', '-', '+');
        }
        if (out.size() >= k_piece_size) {
            write(out);
            out.clear();
        }
    }
    out += '\n';
    append_rule(out, widths, '+', '-', '+');
    write(out);
}

std::string render(const Table& table, std::optional<std::size_t> width) {
    std::string out;
    render_to(table, width, [&out](std::string_view piece) { out += piece; });
    return out;
}

}  // namespace support::table
