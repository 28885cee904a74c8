// Our reader and writer against nlohmann's parser and dump(2) over a
// generated corpus of valid and broken JSON texts.
//
// Known, intended differences (not generated, checked separately below):
// - nlohmann skips a UTF-8 byte order mark before the value; our reader
//   follows RFC 8259 strictly and rejects it.
// - nlohmann accepts any nesting depth; our reader stops at
//   Reader::k_max_depth to keep recursion bounded.
// - nlohmann's lexer takes a NUL byte outside a string for the end of the
//   text and accepts "1\0x"; a raw NUL is never valid JSON, so our reader
//   rejects every text holding one.
// - nlohmann's dump throws on invalid UTF-8 in a string; our writer writes
//   U+FFFD (such strings never come out of either parser).
// - nlohmann's dump writes DEL and the C1 controls raw; our writer escapes
//   them ("\u007f", "\u0080"...), as it does the C0 controls.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <support/json/reader.hpp>
#include <support/json/record.hpp>
#include <support/json/writer.hpp>
#include <vector>

using nlohmann::ordered_json;

namespace {

// Deterministic on every platform: raw mt19937_64 output reduced by modulo
// (the standard distributions differ between library implementations).
class Generator {
  public:
    explicit Generator(std::uint64_t seed) : rng_(seed) {}

    std::size_t below(std::size_t n) { return static_cast<std::size_t>(rng_() % n); }
    bool chance(std::size_t one_in) { return below(one_in) == 0; }

    std::string whitespace() {
        static constexpr std::string_view k_spaces = " \t\n\r";
        std::string out;
        while (chance(3)) {
            out += k_spaces[below(k_spaces.size())];
        }
        return out;
    }

    std::string number() {
        static const std::vector<std::string> k_fixed = {
            "0",
            "-0",
            "1",
            "-1",
            "9223372036854775807",
            "9223372036854775808",
            "-9223372036854775808",
            "-9223372036854775809",
            "18446744073709551615",
            "18446744073709551616",
            "123456789012345678901234567890",
            "-0.0",
            "0.5",
            "1.0",
            "1e0",
            "1E+2",
            "1e-2",
            "2.5e308",
            "1e308",
            "1.7976931348623157e308",
            "1.7976931348623159e308",
            "4.9e-324",
            "2e-324",
            "1e-400",
            "-1e-400",
            "1e400",
            "-1e400",
            "0.1",
            "3.14159265358979323846",
            "100000000000000000000000.0",
            "1e22",
            "1e23",
        };
        if (chance(3)) {
            return k_fixed[below(k_fixed.size())];
        }
        std::string out = chance(3) ? "-" : "";
        out += digits(1 + below(22), true);
        if (chance(3)) {
            out += "." + digits(1 + below(8), false);
        }
        if (chance(4)) {
            out += chance(2) ? "e" : "E";
            if (chance(2)) {
                out += chance(2) ? "+" : "-";
            }
            out += digits(1 + below(3), false);
        }
        return out;
    }

    std::string string_literal() {
        std::string out = "\"";
        const std::size_t length = below(8);
        for (std::size_t i = 0; i < length; ++i) {
            switch (below(10)) {
                case 0: {
                    static constexpr std::string_view k_escapes[] = {"\\\"", "\\\\", "\\/", "\\b",
                                                                     "\\f",  "\\n",  "\\r", "\\t"};
                    out += k_escapes[below(std::size(k_escapes))];
                    break;
                }
                case 1:
                    out += hex_escape(random_bmp());
                    break;
                case 2:  // a surrogate pair
                    out += hex_escape(0xD800 + below(0x400));
                    out += hex_escape(0xDC00 + below(0x400));
                    break;
                case 3:
                    append_utf8(out, random_code_point());
                    break;
                case 4:
                    out += '\x7f';
                    break;
                default:
                    out += static_cast<char>(' ' + below(95));
                    if (out.back() == '"' || out.back() == '\\') {
                        out.back() = 'q';
                    }
            }
        }
        return out + "\"";
    }

    std::string value(int depth) {
        const std::size_t kind = depth <= 0 ? below(5) : below(7);
        switch (kind) {
            case 0:
                return "null";
            case 1:
                return chance(2) ? "true" : "false";
            case 2:
            case 3:
                return number();
            case 4:
                return string_literal();
            case 5: {
                std::string out = "[";
                const std::size_t count = below(5);
                for (std::size_t i = 0; i < count; ++i) {
                    out += (i == 0 ? "" : ",") + whitespace() + value(depth - 1) + whitespace();
                }
                return out + "]";
            }
            default: {
                std::string out = "{";
                const std::size_t count = below(5);
                std::vector<std::string> keys;
                for (std::size_t i = 0; i < count; ++i) {
                    // Repeat a key now and then: the last value must win in place.
                    std::string key =
                        !keys.empty() && chance(4) ? keys[below(keys.size())] : string_literal();
                    keys.push_back(key);
                    out += (i == 0 ? "" : ",") + whitespace() + key + whitespace() + ":" + whitespace() +
                           value(depth - 1) + whitespace();
                }
                return out + "}";
            }
        }
    }

    // Break a valid text in one of the ways a faulty server or a cut
    // connection would.
    std::string mutate(std::string text) {
        static const std::vector<std::string> k_strays = {
            ",",
            "]",
            "}",
            "[",
            "{",
            "\"",
            "\\",
            ":",
            "0",
            "-",
            ".",
            "e",
            "+",
            "n",
            " ",
            std::string(1, '\0'),
            "\x1f",
            "\x80",
            "\xff",
            "\xc3",
            "\xed\xa0\x80",
            "\xf4\x90\x80\x80",
            "\xc0\xaf",
            "\\u",
            "\\ud800",
            "\\udc00",
            "\\x",
            "\\u12G4",
            "\xe2\x82",
            "01",
            "1.",
            "1e",
            "nul",
            "tru",
        };
        const std::size_t at = below(text.size() + 1);
        switch (below(5)) {
            case 0:
                return text.substr(0, at);
            case 1:
                return text.insert(at, k_strays[below(k_strays.size())]);
            case 2:
                return at < text.size() ? text.erase(at, 1) : text + "x";
            case 3:
                if (at < text.size()) {
                    text[at] = k_strays[below(k_strays.size())].front();
                }
                return text;
            default: {
                const std::size_t levels = below(nesting_limit());
                return std::string(levels, '[') + text + std::string(levels, ']');
            }
        }
    }

  private:
    static std::size_t nesting_limit() { return support::json::Reader::k_max_depth - 8; }

    std::string digits(std::size_t count, bool leading) {
        std::string out;
        for (std::size_t i = 0; i < count; ++i) {
            out += static_cast<char>('0' + below(10));
        }
        if (leading && count > 1 && out[0] == '0') {
            out[0] = '1';
        }
        return out;
    }

    std::uint32_t random_bmp() {
        std::uint32_t code = static_cast<std::uint32_t>(below(0x10000));
        return code >= 0xD800 && code <= 0xDFFF ? code - 0x800 : code;
    }

    std::uint32_t random_code_point() {
        switch (below(3)) {
            case 0:
                return static_cast<std::uint32_t>(0x80 + below(0x780));
            case 1:
                return random_bmp() | 0x800;
            default:
                return static_cast<std::uint32_t>(0x10000 + below(0x100000));
        }
    }

    static std::string hex_escape(std::size_t code) {
        static constexpr char k_hex[] = "0123456789abcDEF";
        std::string out = "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) {
            out += k_hex[(code >> shift) & 0xF];
        }
        return out;
    }

    static void append_utf8(std::string& out, std::uint32_t code) {
        if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        }
        out += static_cast<char>(0x80 | (code & 0x3F));
    }

    std::mt19937_64 rng_;
};

std::string printable(std::string_view text) {
    std::ostringstream out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f) {
            out << c;
        } else {
            out << "\\x" << std::hex << static_cast<int>(c) << std::dec;
        }
    }
    return out.str();
}

// nlohmann's `dump(2)` of `value` with DEL and the C1 controls escaped, as our
// writer escapes them. Such bytes occur only inside strings of the dump.
std::string dump_with_controls_escaped(const ordered_json& value) {
    const std::string dump = value.dump(2);
    std::string out;
    for (std::size_t i = 0; i < dump.size(); ++i) {
        const auto c = static_cast<unsigned char>(dump[i]);
        const auto next = i + 1 < dump.size() ? static_cast<unsigned char>(dump[i + 1]) : 0;
        if (c == 0x7f) {
            out += "\\u007f";
        } else if (c == 0xc2 && next >= 0x80 && next <= 0x9f) {
            static constexpr char k_hex[] = "0123456789abcdef";
            out += std::string("\\u00") + k_hex[next >> 4] + k_hex[next & 0xf];
            ++i;
        } else {
            out += dump[i];
        }
    }
    return out;
}

// Both readers agree on `text`, and our writer prints what nlohmann prints.
void expect_agreement(std::string_view text) {
    SCOPED_TRACE(printable(text));
    auto ours = support::json::parse<ordered_json>(text);
    if (text.find('\0') != std::string_view::npos) {
        EXPECT_FALSE(ours) << "a raw NUL byte was accepted";
        return;
    }
    ordered_json theirs;
    try {
        theirs = ordered_json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    } catch (const nlohmann::json::exception&) {
        theirs = ordered_json(ordered_json::value_t::discarded);
    }
    const bool they_accept = !theirs.is_discarded();
    ASSERT_EQ(ours.has_value(), they_accept)
        << (ours ? std::string("we accepted") : ours.error().to_string());
    if (!they_accept) {
        EXPECT_FALSE(ours.error().message.empty());
        return;
    }
    EXPECT_EQ(*ours, theirs);
    EXPECT_EQ(ours->dump(), theirs.dump());  // same number kinds and key order
    EXPECT_EQ(support::json::pretty(theirs), dump_with_controls_escaped(theirs));
}

}  // namespace

TEST(JsonDifferential, GeneratedTextsAgreeWithNlohmann) {
    Generator generator(0x6f76'6a73'6f6eULL);
    std::size_t accepted = 0;
    constexpr std::size_t k_texts = 4000;
    for (std::size_t i = 0; i < k_texts; ++i) {
        std::string text = generator.whitespace() + generator.value(4) + generator.whitespace();
        if (generator.chance(2)) {
            text = generator.mutate(std::move(text));
        }
        expect_agreement(text);
        if (::testing::Test::HasFailure()) {
            // Stop at the first disagreement: one clear report is enough.
            ADD_FAILURE() << "text #" << i << " disagrees";
            return;
        }
        accepted += support::json::parse<ordered_json>(text).has_value() ? 1 : 0;
    }
    // The corpus must exercise both sides of the comparison.
    EXPECT_GT(accepted, k_texts / 4);
    EXPECT_LT(accepted, k_texts * 9 / 10);
}

TEST(JsonDifferential, StoredCorpusAgreesWithNlohmann) {
    const std::filesystem::path folder =
        std::filesystem::path(OV_SOURCE_DIR) / "tests/unit/support/json_corpus";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files.push_back(entry.path());
    }
    ASSERT_FALSE(files.empty());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::ifstream in(file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        expect_agreement(text);
    }
}

TEST(JsonDifferential, IntendedDifferences) {
    const std::string with_bom = "\xef\xbb\xbf[1]";
    EXPECT_FALSE(ordered_json::parse(with_bom, nullptr, false).is_discarded());
    EXPECT_FALSE(support::json::parse<ordered_json>(with_bom));

    const std::size_t depth = support::json::Reader::k_max_depth + 1;
    const std::string deep = std::string(depth, '[') + std::string(depth, ']');
    EXPECT_FALSE(ordered_json::parse(deep, nullptr, false).is_discarded());
    EXPECT_FALSE(support::json::parse<ordered_json>(deep));

    const std::string nul_end("1\0x", 3);
    EXPECT_FALSE(ordered_json::parse(nul_end, nullptr, false).is_discarded());
    EXPECT_FALSE(support::json::parse<ordered_json>(nul_end));

    const ordered_json invalid_utf8 = std::string("\xff");
    EXPECT_THROW((void)invalid_utf8.dump(2), nlohmann::json::type_error);
    EXPECT_EQ(support::json::pretty(invalid_utf8), "\"\xef\xbf\xbd\"");

    const ordered_json controls = std::string("\x7f\xc2\x80\xc2\x9f\xc2\xa0");
    EXPECT_EQ(controls.dump(2), "\"\x7f\xc2\x80\xc2\x9f\xc2\xa0\"");
    EXPECT_EQ(support::json::pretty(controls), "\"\\u007f\\u0080\\u009f\xc2\xa0\"");
}
