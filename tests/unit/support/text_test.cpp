#include <gtest/gtest.h>

#include <string>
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

}  // namespace
