#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <support/text.hpp>
#include <vector>

namespace {

using support::text::LongWords;

TEST(TextWrap, BreaksAtSpacesByDisplayWidthAndKeepsLineBreaks) {
    struct Case {
        std::string text;
        std::size_t width;
        LongWords long_words;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"one two three", 7, LongWords::keep, {"one two", "three"}},
        {"one two three", 100, LongWords::keep, {"one two three"}},
        {"averyveryverylongword x", 5, LongWords::keep, {"averyveryverylongword", "x"}},
        {"averyveryverylongword x", 5, LongWords::split, {"avery", "veryv", "erylo", "ngwor", "d x"}},
        {"a\n\nb", 10, LongWords::keep, {"a", "", "b"}},
        {"", 10, LongWords::split, {""}},
        {"ünï cödé wörds", 8, LongWords::keep, {"ünï cödé", "wörds"}},
        // Wide characters take two columns each: "日本 語" is seven columns, not four.
        {"日本 語 x", 5, LongWords::keep, {"日本", "語 x"}},
        {"日本語", 4, LongWords::split, {"日本", "語"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(support::text::wrap(c.text, c.width, c.long_words), c.lines);
    }
}

TEST(TextSplit, KeepsEveryPieceBetweenSeparatorsEmptyOnesToo) {
    const struct {
        std::string_view text;
        std::vector<std::string_view> pieces;
    } cases[] = {
        {"", {""}},
        {"a", {"a"}},
        {"a.b.c", {"a", "b", "c"}},
        {".a..", {"", "a", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(support::text::split(c.text, '.'), c.pieces);
    }
}

TEST(TextTrimAsciiBlanks, DropsSpacesTabsAndLineBreaksAtTheEndsOnly) {
    const struct {
        std::string_view text;
        std::string_view trimmed;
    } cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {"\t value \r\n", "value"},
        {"a \t b", "a \t b"},
        // Other white space is text here: a no-break space, a vertical tab.
        {"\xC2\xA0x\v", "\xC2\xA0x\v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(support::text::trim_ascii_blanks(c.text), c.trimmed);
    }
}

TEST(TextHexValue, ReadsDigitsOfEitherCaseAndRefusesTheRest) {
    const std::string_view digits = "0123456789abcdef";
    for (std::size_t value = 0; value < digits.size(); ++value) {
        SCOPED_TRACE(digits[value]);
        EXPECT_EQ(support::text::hex_value(digits[value]), static_cast<int>(value));
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(digits[value])));
        EXPECT_EQ(support::text::hex_value(upper), static_cast<int>(value));
    }
    for (const char c : std::string_view("gG/:@`\x80 \0", 9)) {
        SCOPED_TRACE(static_cast<int>(c));
        EXPECT_EQ(support::text::hex_value(c), -1);
    }
}

}  // namespace
