#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <support/table.hpp>
#include <support/unicode.hpp>
#include <vector>

using support::table::render;
using support::table::Table;

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            return out;
        }
        start = end + 1;
    }
}

std::string without_spaces(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c != ' ' && c != '\n') {
            out += c;
        }
    }
    return out;
}

// The text of every column of every row of a rendered table (lines joined),
// read back from its cell lines; cells must not contain '|'.
std::vector<std::vector<std::string>> read_back(const std::string& rendered) {
    std::vector<std::vector<std::string>> rows;
    bool new_row = true;
    for (const std::string& line : lines_of(rendered)) {
        if (line.starts_with("+") || line.starts_with("|-")) {
            new_row = true;
            continue;
        }
        std::vector<std::string> cells;
        std::size_t start = 1;
        while (start < line.size()) {
            const std::size_t end = line.find('|', start);
            cells.push_back(line.substr(start, end - start));
            start = end + 1;
        }
        if (new_row) {
            rows.emplace_back(cells.size());
            new_row = false;
        }
        for (std::size_t i = 0; i < cells.size(); ++i) {
            rows.back()[i] += cells[i];
        }
    }
    return rows;
}

const Table k_issues{
    {"ID", "Summary", "State"},
    {
        {"DEMO-1", "Login page shows a blank screen after the session expires", "Open"},
        {"DEMO-22", "Crash when the attachment name holds non-ASCII letters like \xc3\xa9\xc3\xa8",
         "In Progress"},
        {"DEMO-3", "Supercalifragilisticexpialidocious-identifier-overflow", "Done"},
    },
};

}  // namespace

TEST(TableRender, Layouts) {
    struct Case {
        const char* name;
        Table table;
        std::string expected;
    };
    const Case cases[] = {
        {"no columns", Table{}, ""},
        {"header without rows", Table{{"Name", "Id"}, {}},
         "+------+----+\n"
         "| Name | Id |\n"
         "+===========+\n"
         "+------+----+"},
        {"rows separated, multi-line cells, short rows padded",
         Table{{"Name", "Description"}, {{"a", "first\nsecond line"}, {"bb"}, {"c", "x"}}},
         "+------+-------------+\n"
         "| Name | Description |\n"
         "+====================+\n"
         "| a    | first       |\n"
         "|      | second line |\n"
         "|------+-------------|\n"
         "| bb   |             |\n"
         "|------+-------------|\n"
         "| c    | x           |\n"
         "+------+-------------+"},
        {"rows without a header", Table{{}, {{"k", "v"}, {"key", "value"}}},
         "+-----+-------+\n"
         "| k   | v     |\n"
         "|-----+-------|\n"
         "| key | value |\n"
         "+-----+-------+"},
        {"control characters shown escaped, and measured so",
         Table{{"Id", "Summary"},
               {{"A-1", "\x1b[2J\rx"},
                {"A-2",
                 "\xc2\x9b"
                 "1m"}}},
         "+-----+--------------+\n"
         "| Id  | Summary      |\n"
         "+====================+\n"
         "| A-1 | \\x1b[2J\\x0dx |\n"
         "|-----+--------------|\n"
         "| A-2 | \\u009b1m     |\n"
         "+-----+--------------+"},
        {"wide characters take two columns", Table{{"\xe5\x90\x8d\xe5\x89\x8d", "x"}, {{"ab", "\xc3\xa9"}}},
         "+------+---+\n"
         "| \xe5\x90\x8d\xe5\x89\x8d | x |\n"
         "+==========+\n"
         "| ab   | \xc3\xa9 |\n"
         "+------+---+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(render(c.table, std::nullopt), c.expected);
    }
}

TEST(TableRender, FitsToAWidth) {
    struct Case {
        const char* name;
        Table table;
        std::size_t width;
        std::string expected;
    };
    const Case cases[] = {
        {"narrow column keeps its width, the wide one wraps at spaces",
         Table{{"ID", "Summary"}, {{"A-1", "the quick brown fox jumps"}}}, 30,
         "+-----+---------------------+\n"
         "| ID  | Summary             |\n"
         "+===========================+\n"
         "| A-1 | the quick brown fox |\n"
         "|     | jumps               |\n"
         "+-----+---------------------+"},
        {"a word longer than its column is split", Table{{"K", "V"}, {{"x", "abcdefghijklmnopqrstuvwxyz"}}},
         20,
         "+---+--------------+\n"
         "| K | V            |\n"
         "+==================+\n"
         "| x | abcdefghijkl |\n"
         "|   | mnopqrstuvwx |\n"
         "|   | yz           |\n"
         "+---+--------------+"},
        {"a narrow column breaks between clusters, never inside one", Table{{}, {{"e\u0301e\u0301e\u0301"}}},
         3,
         "+---+\n"
         "| e\xcc\x81 |\n"
         "| e\xcc\x81 |\n"
         "| e\xcc\x81 |\n"
         "+---+"},
        {"narrower than the borders: one character a line, nothing lost", Table{{}, {{"ab", "cd"}}}, 5,
         "+---+---+\n"
         "| a | c |\n"
         "| b | d |\n"
         "+---+---+"},
        {"a table that fits is unchanged", Table{{"a", "b"}, {{"1", "2"}}}, 13,
         "+---+---+\n"
         "| a | b |\n"
         "+=======+\n"
         "| 1 | 2 |\n"
         "+---+---+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(render(c.table, c.width), c.expected);
    }
}

TEST(TableRender, WithoutWidthNothingWraps) {
    const std::string rendered = render(k_issues, std::nullopt);
    const auto lines = lines_of(rendered);
    ASSERT_EQ(lines.size(), 9U);
    EXPECT_EQ(lines[0].size(), lines[3].size());
    EXPECT_EQ(lines[3].substr(0, 11), "| DEMO-1  |");
    EXPECT_EQ(render(k_issues, 1000), rendered);
}

TEST(TableRender, FittedTablesStayWithinTheWidthAndKeepAllText) {
    for (std::size_t width = 22; width <= 160; width += 3) {
        SCOPED_TRACE(width);
        const std::string rendered = render(k_issues, width);
        for (const std::string& line : lines_of(rendered)) {
            EXPECT_LE(support::unicode::display_width(line), width) << line;
        }
        const auto rows = read_back(rendered);
        ASSERT_EQ(rows.size(), 1 + k_issues.rows.size());
        for (std::size_t column = 0; column < 3; ++column) {
            EXPECT_EQ(without_spaces(rows[0][column]), without_spaces(k_issues.header[column]));
            for (std::size_t row = 0; row < k_issues.rows.size(); ++row) {
                EXPECT_EQ(without_spaces(rows[row + 1][column]), without_spaces(k_issues.rows[row][column]));
            }
        }
    }
}

TEST(TableDisplayWidth, CountsTerminalColumns) {
    struct Case {
        const char* text;
        std::size_t width;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"\xc3\xa9t\xc3\xa9", 3},                 // précomposed accents
        {"e\xcc\x81", 1},                         // e + combining acute
        {"\xe6\x97\xa5\xe6\x9c\xac", 4},          // two CJK ideographs
        {"\xf0\x9f\x98\x80", 2},                  // emoji
        {"\xff", 1},                              // an invalid byte still takes a column
        {"\xe0\xa4\x95\xe0\xa5\x81", 1},          // Devanagari ka + vowel sign u
        {"\xe3\x81\x8b\xe3\x82\x99", 2},          // hiragana ka + combining voiced mark
        {"\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd", 2},  // thumbs up + skin tone modifier
        // man, zero-width joiner, woman, zero-width joiner, girl: one family
        {"\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7", 2},
        {"\xe1\x84\x80\xe1\x85\xa1", 2},  // Hangul jamo L + V: one syllable
        {"a\x1b[0mb", 5},                 // the escape takes no column, its text does
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(support::unicode::display_width(c.text), c.width);
    }
}

TEST(TableRenderTo, HandsOnALongTableInBoundedPiecesThatJoinToItsText) {
    Table table{{"#", "Text"}, {}};
    std::string expected = "+------+------+\n| #    | Text |\n+=============+\n";
    const int count = 5000;
    for (int i = 1; i <= count; ++i) {
        char number[12];  // room for any int, which the compiler cannot rule out
        std::snprintf(number, sizeof number, "%04d", i);
        // Every 7th row has a cell of two lines.
        const bool tall = i % 7 == 0;
        table.rows.push_back({number, tall ? "a\nb" : "row"});
        expected += std::string("| ") + number + (tall ? " | a    |\n|      | b    |\n" : " | row  |\n");
        expected += i < count ? "|------+------|\n" : "+------+------+";
    }
    // "0001" and "Text" set the widths; the table is 15 columns wide, so 16 fit.
    for (const std::optional<std::size_t> width :
         {std::optional<std::size_t>(), std::optional<std::size_t>(16)}) {
        SCOPED_TRACE(width ? std::to_string(*width) : "no width");
        std::vector<std::string> pieces;
        support::table::render_to(table, width, [&](std::string_view piece) { pieces.emplace_back(piece); });
        std::string joined;
        for (const std::string& piece : pieces) {
            EXPECT_LE(piece.size(), 64 * 1024 + 64);
            joined += piece;
        }
        EXPECT_GT(pieces.size(), 1U);
        EXPECT_EQ(joined, expected);
    }
}

TEST(TableRenderTo, WritesNothingForATableWithoutColumns) {
    int calls = 0;
    support::table::render_to(Table{}, 80, [&](std::string_view) { ++calls; });
    EXPECT_EQ(calls, 0);
}
