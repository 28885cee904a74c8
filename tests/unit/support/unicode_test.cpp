#include <string_view>

#include <gtest/gtest.h>

#include <support/unicode.hpp>

namespace {

using support::unicode::decode_first;

TEST(UnicodeDecode, TakesWholeSequencesAndSingleBadBytes) {
    const struct {
        std::string_view name;
        std::string_view input;
        char32_t code_point;
        std::size_t length;
        bool valid;
    } cases[] = {
        {"ascii", "a", U'a', 1, true},
        {"two bytes", "\xC3\xA9x", 0xE9, 2, true},
        {"three bytes", "\xE3\x80\x80", 0x3000, 3, true},
        {"four bytes", "\xF0\x9F\x98\x80", 0x1F600, 4, true},
        {"stray continuation", "\x80z", 0x80, 1, false},
        {"truncated sequence", "\xE3\x80", 0xE3, 1, false},
        {"lead followed by ascii", "\xC3z", 0xC3, 1, false},
        {"overlong slash", "\xC0\xAF", 0xC0, 1, false},
        {"overlong three bytes", "\xE0\x80\xA0", 0xE0, 1, false},
        {"surrogate", "\xED\xA0\x80", 0xED, 1, false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 0xF4, 1, false},
        {"invalid lead", "\xFF", 0xFF, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = decode_first(c.input);
        EXPECT_EQ(decoded.length, c.length);
        EXPECT_EQ(decoded.valid, c.valid);
        if (c.valid) {
            EXPECT_EQ(static_cast<std::uint32_t>(decoded.code_point),
                      static_cast<std::uint32_t>(c.code_point));
        }
    }
}

TEST(UnicodeTrim, RemovesWhiteSpaceAtBothEndsOnly) {
    const struct {
        std::string_view name;
        std::string_view input;
        std::string_view expected;
    } cases[] = {
        {"empty", "", ""},
        {"only blanks", " \t\r\n\v\f", ""},
        {"ascii", "  Team ", "Team"},
        {"inner space kept", " a  b ", "a  b"},
        {"no-break and ideographic spaces", "\u00A0\u3000x\u2028\u0085", "x"},
        {"zero width space is not white space", "\u200Bx\u200B", "\u200Bx\u200B"},
        {"multi-byte letter at the end", " caf\u00E9 ", "caf\u00E9"},
        {"invalid byte stops trimming", " \x80 ", "\x80"},
        {"continuation byte before a space", "x\xA0 ", "x\xA0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(support::unicode::trim(c.input), c.expected);
    }
}

}  // namespace
