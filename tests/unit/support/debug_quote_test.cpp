#include <gtest/gtest.h>

#include <string>
#include <support/debug_quote.hpp>

namespace {

TEST(DebugQuote, EscapesWhatCouldGarbleAReport) {
    const struct {
        const char* name;
        std::string text;
        std::string quoted;
    } cases[] = {
        {"empty", "", R"("")"},
        {"quote and backslash", R"(a"b\c)", R"("a\"b\\c")"},
        {"named escapes", std::string("\0\t\r\n", 4), R"("\0\t\r\n")"},
        {"other controls and delete in hex", "\x01\x1b[0m\x7f", R"("\u{1}\u{1b}[0m\u{7f}")"},
        {"single quote, slash and non-ASCII stay", "it's a/b \xc3\xa9", "\"it's a/b \xc3\xa9\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(support::debug_quote(c.text), c.quoted);
    }
}

}  // namespace
