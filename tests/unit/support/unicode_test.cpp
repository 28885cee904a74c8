#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <support/debug_quote.hpp>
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

TEST(UnicodeLossy, ReplacesEachMaximalIllFormedPart) {
    const std::string r = "\xEF\xBF\xBD";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "plain"},
        {"J\xC3\xBCrgen \xE2\x82\xAC \xF0\x9F\x98\x80", "J\xC3\xBCrgen \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"a\xFF"
         "b",
         "a" + r + "b"},
        {"\x80\x80", r + r},
        {"\xC0\xAF", r + r},  // overlong lead bytes are never valid
        {"\xE2\x82", r},      // a truncated sequence is one replacement
        {"\xE2\x82x", r + "x"},
        {"\xED\xA0\x80", r + r + r},  // surrogates
        {"\xF0\x9F\x98", r},
        {"\xF4\x90\x80\x80", r + r + r + r},  // beyond U+10FFFF
        {"\xF5", r},
        {std::string("nul\0ok", 6), std::string("nul\0ok", 6)},
    };
    for (const auto& [bytes, expected] : cases) {
        SCOPED_TRACE(support::debug_quote(bytes));
        EXPECT_EQ(support::unicode::lossy(bytes), expected);
    }
}

TEST(UnicodeValidity, AcceptsOnlyWellFormedText) {
    const struct {
        std::string_view name;
        std::string_view input;
        bool valid;
    } cases[] = {
        {"empty", "", true},
        {"ascii with a NUL", std::string_view("a\0b", 3), true},
        {"every sequence length", "\x7F\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", true},
        {"stray continuation", "a\x80", false},
        {"truncated at the end", "ab\xE2\x82", false},
        {"overlong", "\xC1\xBF", false},
        {"surrogate", "\xED\xBF\xBF", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(support::unicode::is_valid_utf8(c.input), c.valid);
        // Repair leaves valid text alone and always yields valid text.
        const std::string repaired = support::unicode::lossy(c.input);
        EXPECT_TRUE(support::unicode::is_valid_utf8(repaired));
        EXPECT_EQ(repaired == c.input, c.valid);
    }
}

TEST(UnicodeEncode, WritesEachSequenceLengthAndRoundTrips) {
    const struct {
        char32_t code_point;
        std::string_view bytes;
    } cases[] = {
        {U'A', "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFD, "\xEF\xBF\xBD"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<std::uint32_t>(c.code_point));
        EXPECT_EQ(support::unicode::encode_utf8(c.code_point), c.bytes);
        const auto decoded = support::unicode::decode_first(c.bytes);
        EXPECT_TRUE(decoded.valid);
        EXPECT_EQ(decoded.length, c.bytes.size());
        EXPECT_EQ(static_cast<std::uint32_t>(decoded.code_point), static_cast<std::uint32_t>(c.code_point));
    }
}

TEST(UnicodeAsciiLowercase, ChangesOnlyAsciiLetters) {
    EXPECT_EQ(support::unicode::ascii_lowercase("AcMe-9_Z@[`{"), "acme-9_z@[`{");
    // Non-ASCII letters and the bytes of their sequences stay as they are.
    EXPECT_EQ(support::unicode::ascii_lowercase("\xC3\x89"
                                                "COLE \xC3\x84"),
              "\xC3\x89"
              "cole \xC3\x84");
}

}  // namespace
