#include <algorithm>
#include <array>
#include <functional>
#include <support/safe_text.hpp>
#include <support/table.hpp>
#include <support/unicode.hpp>
#include <utility>

namespace support::table {
namespace {

// Rendered text is handed on in pieces of about this size.
constexpr std::size_t k_piece_size = 64 * 1024;

struct Range {
    char32_t first;
    char32_t last;
};

// Combining marks and format characters that take no column of their own.
constexpr std::array k_zero_width{
    Range{0x0300, 0x036F}, Range{0x0483, 0x0489}, Range{0x0591, 0x05BD}, Range{0x05BF, 0x05BF},
    Range{0x05C1, 0x05C2}, Range{0x05C4, 0x05C5}, Range{0x05C7, 0x05C7}, Range{0x0610, 0x061A},
    Range{0x064B, 0x065F}, Range{0x0670, 0x0670}, Range{0x06D6, 0x06DC}, Range{0x06DF, 0x06E4},
    Range{0x06E7, 0x06E8}, Range{0x06EA, 0x06ED}, Range{0x0E31, 0x0E31}, Range{0x0E34, 0x0E3A},
    Range{0x0E47, 0x0E4E}, Range{0x1160, 0x11FF}, Range{0x1AB0, 0x1AFF}, Range{0x1DC0, 0x1DFF},
    Range{0x200B, 0x200F}, Range{0x202A, 0x202E}, Range{0x2060, 0x2064}, Range{0x20D0, 0x20FF},
    Range{0xFE00, 0xFE0F}, Range{0xFE20, 0xFE2F}, Range{0xFEFF, 0xFEFF}, Range{0xE0100, 0xE01EF},
};

// East Asian wide and fullwidth characters, and emoji shown two columns wide.
constexpr std::array k_wide{
    Range{0x1100, 0x115F},   Range{0x231A, 0x231B},   Range{0x2329, 0x232A},   Range{0x23E9, 0x23EC},
    Range{0x23F0, 0x23F0},   Range{0x23F3, 0x23F3},   Range{0x25FD, 0x25FE},   Range{0x2614, 0x2615},
    Range{0x2648, 0x2653},   Range{0x267F, 0x267F},   Range{0x2693, 0x2693},   Range{0x26A1, 0x26A1},
    Range{0x26AA, 0x26AB},   Range{0x26BD, 0x26BE},   Range{0x26C4, 0x26C5},   Range{0x26CE, 0x26CE},
    Range{0x26D4, 0x26D4},   Range{0x26EA, 0x26EA},   Range{0x26F2, 0x26F3},   Range{0x26F5, 0x26F5},
    Range{0x26FA, 0x26FA},   Range{0x26FD, 0x26FD},   Range{0x2705, 0x2705},   Range{0x270A, 0x270B},
    Range{0x2728, 0x2728},   Range{0x274C, 0x274C},   Range{0x274E, 0x274E},   Range{0x2753, 0x2755},
    Range{0x2757, 0x2757},   Range{0x2795, 0x2797},   Range{0x27B0, 0x27B0},   Range{0x27BF, 0x27BF},
    Range{0x2B1B, 0x2B1C},   Range{0x2B50, 0x2B50},   Range{0x2B55, 0x2B55},   Range{0x2E80, 0x303E},
    Range{0x3041, 0x33FF},   Range{0x3400, 0x4DBF},   Range{0x4E00, 0x9FFF},   Range{0xA000, 0xA4CF},
    Range{0xA960, 0xA97F},   Range{0xAC00, 0xD7A3},   Range{0xF900, 0xFAFF},   Range{0xFE10, 0xFE19},
    Range{0xFE30, 0xFE6F},   Range{0xFF00, 0xFF60},   Range{0xFFE0, 0xFFE6},   Range{0x16FE0, 0x16FE4},
    Range{0x17000, 0x18AFF}, Range{0x1B000, 0x1B2FF}, Range{0x1F004, 0x1F004}, Range{0x1F0CF, 0x1F0CF},
    Range{0x1F18E, 0x1F18E}, Range{0x1F191, 0x1F19A}, Range{0x1F200, 0x1F251}, Range{0x1F300, 0x1F64F},
    Range{0x1F680, 0x1F6FF}, Range{0x1F7E0, 0x1F7EB}, Range{0x1F90C, 0x1F9FF}, Range{0x1FA70, 0x1FAFF},
    Range{0x20000, 0x2FFFD}, Range{0x30000, 0x3FFFD},
};

template <std::size_t N>
bool in(const std::array<Range, N>& ranges, char32_t c) {
    auto it = std::upper_bound(ranges.begin(), ranges.end(), c,
                               [](char32_t value, const Range& range) { return value < range.first; });
    return it != ranges.begin() && c <= std::prev(it)->last;
}

std::size_t char_width(const support::unicode::Decoded& decoded) {
    if (!decoded.valid) {
        return 1;
    }
    const char32_t c = decoded.code_point;
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
        return 0;
    }
    if (c < 0x300) {
        return 1;
    }
    if (in(k_zero_width, c)) {
        return 0;
    }
    return in(k_wide, c) ? 2 : 1;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> out;
    while (true) {
        const std::size_t at = text.find(separator);
        out.push_back(text.substr(0, at));
        if (at == std::string_view::npos) {
            return out;
        }
        text.remove_prefix(at + 1);
    }
}

// Split `word` into pieces of at most `width` columns (a single character
// wider than that still makes a piece of its own).
std::vector<std::string> split_word(std::string_view word, std::size_t width) {
    std::vector<std::string> out;
    std::string piece;
    std::size_t piece_width = 0;
    while (!word.empty()) {
        const auto decoded = support::unicode::decode_first(word);
        const std::size_t w = char_width(decoded);
        if (piece_width + w > width && !piece.empty()) {
            out.push_back(std::exchange(piece, {}));
            piece_width = 0;
        }
        piece.append(word.substr(0, decoded.length));
        piece_width += w;
        word.remove_prefix(decoded.length);
    }
    out.push_back(std::move(piece));
    return out;
}

// Wrap one line of text to `width` columns: break at spaces (the space at a
// break is dropped), split words longer than the width.
std::vector<std::string> wrap_line(std::string_view line, std::size_t width) {
    if (display_width(line) <= width) {
        return {std::string(line)};
    }
    std::vector<std::string> out;
    std::string current;
    std::size_t current_width = 0;
    bool started = false;
    for (std::string_view word : split(line, ' ')) {
        const std::size_t word_width = display_width(word);
        if (started && current_width + 1 + word_width <= width) {
            current += ' ';
            current += word;
            current_width += 1 + word_width;
            continue;
        }
        if (started) {
            out.push_back(std::exchange(current, {}));
        }
        std::vector<std::string> pieces = split_word(word, width);
        for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
            out.push_back(std::move(pieces[i]));
        }
        current = std::move(pieces.back());
        current_width = display_width(current);
        started = true;
    }
    out.push_back(std::move(current));
    return out;
}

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
            for (std::string_view line : split(cell_text(rows[index], column), '\n')) {
                widths[column] = std::max(widths[column], display_width(line));
            }
        }
    }
    return widths;
}

// The widest line of column `column` once wrapped to `width`.
std::size_t widest_wrapped(const RowSequence& rows, std::size_t column, std::size_t width) {
    std::size_t widest = 0;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        for (std::string_view line : split(cell_text(rows[index], column), '\n')) {
            for (const std::string& piece : wrap_line(line, width)) {
                widest = std::max(widest, display_width(piece));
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
            out.append(widths[column] - std::min(widths[column], display_width(text)) + 1, ' ');
            out += '|';
        }
    }
}

// The lines of each cell of one row, wrapped to `widths` when `wrap`.
Row layout_row(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths, bool wrap) {
    Row row(widths.size());
    for (std::size_t column = 0; column < widths.size(); ++column) {
        for (std::string_view line : split(cell_text(cells, column), '\n')) {
            if (!wrap) {
                row[column].emplace_back(line);
                continue;
            }
            for (std::string& piece : wrap_line(line, widths[column])) {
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

std::size_t display_width(std::string_view text) {
    std::size_t width = 0;
    while (!text.empty()) {
        const auto decoded = support::unicode::decode_first(text);
        width += char_width(decoded);
        text.remove_prefix(decoded.length);
    }
    return width;
}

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
