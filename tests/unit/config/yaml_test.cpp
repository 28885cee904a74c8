#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include <config/yaml.hpp>

namespace {

using config::yaml::ScalarStyle;

constexpr std::array<std::string_view, 2> k_keys{"url", "token"};

// Read `text` with the two keys url and token.
support::Result<std::vector<std::optional<std::string>>> read(std::string_view text) {
    return config::yaml::read_mapping(text, k_keys, "struct Config");
}

std::string error_of(std::string_view text) {
    const auto result = read(text);
    if (result) {
        return "(no error)";
    }
    return result.error().message();
}

TEST(YamlScalar, ValuesReadBackUnchangedInTheChosenStyle) {
    struct Case {
        std::string text;
        ScalarStyle style;
    };
    const std::vector<Case> cases = {
        // plain where nothing else is meant
        {"https://youtrack.example.com", ScalarStyle::plain},
        {"http://host:8080/path?q=1#frag", ScalarStyle::plain},
        {"Sprint 5", ScalarStyle::plain},
        {"perm:abc.def==", ScalarStyle::plain},
        {"it's", ScalarStyle::plain},
        {"a#b", ScalarStyle::plain},
        {"a:b", ScalarStyle::plain},
        {"a - b", ScalarStyle::plain},
        {"-x", ScalarStyle::plain},
        {"?x", ScalarStyle::plain},
        {"tRUE", ScalarStyle::plain},
        {"nullable", ScalarStyle::plain},
        {"1.0-beta", ScalarStyle::plain},
        {"back\\slash", ScalarStyle::plain},
        {"Bücher 日本 ✓", ScalarStyle::plain},
        {"a[b]{c},d", ScalarStyle::plain},
        // empty text and words another reader takes for null or a boolean
        {"", ScalarStyle::single_quoted},
        {"~", ScalarStyle::single_quoted},
        {"null", ScalarStyle::single_quoted},
        {"Null", ScalarStyle::single_quoted},
        {"NULL", ScalarStyle::single_quoted},
        {"true", ScalarStyle::single_quoted},
        {"False", ScalarStyle::single_quoted},
        {"YES", ScalarStyle::single_quoted},
        {"no", ScalarStyle::single_quoted},
        {"on", ScalarStyle::single_quoted},
        {"Off", ScalarStyle::single_quoted},
        {"y", ScalarStyle::single_quoted},
        {"N", ScalarStyle::single_quoted},
        // numbers and dates in YAML 1.1 and 1.2 spellings
        {"123", ScalarStyle::single_quoted},
        {"-5", ScalarStyle::single_quoted},
        {"+7", ScalarStyle::single_quoted},
        {"0x1f", ScalarStyle::single_quoted},
        {"0o17", ScalarStyle::single_quoted},
        {"017", ScalarStyle::single_quoted},
        {"0b101", ScalarStyle::single_quoted},
        {"1_000", ScalarStyle::single_quoted},
        {"1:20", ScalarStyle::single_quoted},
        {"1e3", ScalarStyle::single_quoted},
        {"1.5", ScalarStyle::single_quoted},
        {".5", ScalarStyle::single_quoted},
        {"1.", ScalarStyle::single_quoted},
        {".inf", ScalarStyle::single_quoted},
        {"-.Inf", ScalarStyle::single_quoted},
        {".NaN", ScalarStyle::single_quoted},
        {"2024-01-05", ScalarStyle::single_quoted},
        {"2024-01-05 10:30:00", ScalarStyle::single_quoted},
        {"<<", ScalarStyle::single_quoted},
        {"=", ScalarStyle::single_quoted},
        // what a plain scalar cannot start, end or hold
        {" leading", ScalarStyle::single_quoted},
        {"trailing ", ScalarStyle::single_quoted},
        {"\tindented", ScalarStyle::single_quoted},
        {"-", ScalarStyle::single_quoted},
        {"- item", ScalarStyle::single_quoted},
        {"? x", ScalarStyle::single_quoted},
        {": x", ScalarStyle::single_quoted},
        {"#comment", ScalarStyle::single_quoted},
        {"&anchor", ScalarStyle::single_quoted},
        {"*alias", ScalarStyle::single_quoted},
        {"!tag", ScalarStyle::single_quoted},
        {"|", ScalarStyle::single_quoted},
        {">", ScalarStyle::single_quoted},
        {"'quoted'", ScalarStyle::single_quoted},
        {"\"quoted\"", ScalarStyle::single_quoted},
        {"%directive", ScalarStyle::single_quoted},
        {"@at", ScalarStyle::single_quoted},
        {"`tick", ScalarStyle::single_quoted},
        {"[list]", ScalarStyle::single_quoted},
        {"{map}", ScalarStyle::single_quoted},
        {",comma", ScalarStyle::single_quoted},
        {"key: value", ScalarStyle::single_quoted},
        {"ends with:", ScalarStyle::single_quoted},
        {"text #comment", ScalarStyle::single_quoted},
        {"tab\t#comment", ScalarStyle::single_quoted},
        // what only a double-quoted scalar can hold
        {"line\nbreak", ScalarStyle::double_quoted},
        {"carriage\rreturn", ScalarStyle::double_quoted},
        {"trailing newline\n", ScalarStyle::double_quoted},
        {std::string("nul\0byte", 8), ScalarStyle::double_quoted},
        {"bell\a", ScalarStyle::double_quoted},
        {"escape\x1b[0m", ScalarStyle::double_quoted},
        {"del\x7f", ScalarStyle::double_quoted},
        {"next\u0085line", ScalarStyle::double_quoted},
        {"c1\u0090control", ScalarStyle::double_quoted},
        {"line\u2028separator", ScalarStyle::double_quoted},
        {"\ufeffbom", ScalarStyle::double_quoted},
        {"quote \" and \\ with\nbreak", ScalarStyle::double_quoted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text: [" + c.text + "]");
        EXPECT_EQ(config::yaml::scalar_style(c.text), c.style);
        const std::array<config::yaml::Entry, 1> entries{{{"url", c.text}}};
        const auto written = config::yaml::write_mapping(entries);
        ASSERT_TRUE(written.has_value());
        const auto back = read(*written);
        ASSERT_TRUE(back.has_value()) << *written << " -> " << back.error().message();
        EXPECT_EQ((*back)[0], std::optional<std::string>(c.text)) << *written;
    }
}

// The resolution rules as the regular expression the writer once used; the
// scanner must agree with it on every text.
bool reference_non_string(const std::string& text) {
    static const std::regex k_non_string(
        "~|null|Null|NULL"
        "|y|Y|yes|Yes|YES|n|N|no|No|NO|true|True|TRUE|false|False|FALSE|on|On|ON|off|Off|OFF"
        "|[-+]?0[bB][0-1_]+|[-+]?0[oO]?[0-7_]+|[-+]?(0|[1-9][0-9_]*)|[-+]?0[xX][0-9a-fA-F_]+"
        "|[-+]?[1-9][0-9_]*(:[0-5]?[0-9])+"
        "|[-+]?([0-9][0-9_]*)?\\.[0-9._]*([eE][-+]?[0-9]+)?"
        "|[-+]?[0-9][0-9_]*([eE][-+]?[0-9]+)"
        "|[-+]?[0-9][0-9_]*(:[0-5]?[0-9])+\\.[0-9_]*"
        "|[-+]?\\.(inf|Inf|INF)|\\.(nan|NaN|NAN)"
        "|[0-9]{4}-[0-9]{1,2}-[0-9]{1,2}(([Tt]|[ \\t]+)[0-9]{1,2}:[0-9]{2}:[0-9]{2}(\\.[0-9]*)?"
        "([ \\t]*Z|[ \\t]*[-+][0-9]{1,2}(:[0-9]{2})?)?)?"
        "|<<|=");
    return std::regex_match(text, k_non_string);
}

// Texts built from the characters the number, date and word forms are made
// of, so that most of them come close to one form or another.
TEST(YamlScalar, QuotingAgreesWithTheResolutionRules) {
    constexpr std::string_view k_alphabet = "0123456789_-+.:eExXbBoOaAfF ZTt\tinfINFnaNyYsulLr~<=";
    const std::vector<std::string> stems = {"",
                                            "0",
                                            "1",
                                            "+",
                                            "-",
                                            ".",
                                            "0x",
                                            "0o",
                                            "0b",
                                            "1:",
                                            "2024-",
                                            "2024-01-05",
                                            "2024-1-5 10:30:00",
                                            "12:3",
                                            ".i",
                                            "1e",
                                            "1.5e"};
    std::mt19937 generator(20240501);  // fixed seed: the same texts on every run
    for (int round = 0; round < 40000; ++round) {
        std::string text = stems[generator() % stems.size()];
        const std::size_t extra = generator() % 6;
        for (std::size_t i = 0; i < extra; ++i) {
            text += k_alphabet[generator() % k_alphabet.size()];
        }
        const bool expected = reference_non_string(text);
        const bool plain = config::yaml::scalar_style(text) == ScalarStyle::plain;
        if (expected && plain) {
            ADD_FAILURE() << "[" << text << "] resolves to a non-string but is written plain";
        }
        // Texts a plain scalar could otherwise hold are quoted exactly when
        // they resolve to something else.
        const bool could_be_plain = !text.empty() && text.front() != ' ' && text.back() != ' ' &&
                                    text.front() != '\t' && text.back() != '\t' && text.back() != ':' &&
                                    text.find_first_of("#,[]{}&*!|>'\"%@`?") == std::string::npos &&
                                    text.find(": ") == std::string::npos &&
                                    text.find(":\t") == std::string::npos && !text.starts_with('-') &&
                                    !text.starts_with(':');
        if (could_be_plain && !expected && !plain) {
            ADD_FAILURE() << "[" << text << "] reads back as text but is quoted";
        }
    }
}

TEST(YamlScalar, AnyLengthOfValueIsWritten) {
    std::string base60 = "1";
    for (int i = 0; i < 25000; ++i) {
        base60 += ":59";
    }
    struct Case {
        std::string text;
        ScalarStyle style;
    };
    const std::vector<Case> cases = {
        {std::string(40000, '1'), ScalarStyle::single_quoted},
        {"1" + std::string(100000, '_'), ScalarStyle::single_quoted},
        {"." + std::string(100000, '5'), ScalarStyle::single_quoted},
        {std::string(100000, '1') + "x", ScalarStyle::plain},
        {std::string(100000, 'a'), ScalarStyle::plain},
        {base60 + ":5", ScalarStyle::single_quoted},
        {base60 + "x", ScalarStyle::plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("length " + std::to_string(c.text.size()) + " starting " + c.text.substr(0, 3));
        EXPECT_EQ(config::yaml::scalar_style(c.text), c.style);
        const std::array<config::yaml::Entry, 1> entries{{{"url", c.text}}};
        const auto back = read(config::yaml::write_mapping(entries).value());
        ASSERT_TRUE(back.has_value()) << back.error().message();
        EXPECT_EQ((*back)[0], std::optional<std::string>(c.text));
    }
}

TEST(YamlScalar, QuotedFormsAreTheUsualOnes) {
    EXPECT_EQ(config::yaml::format_scalar(""), "''");
    EXPECT_EQ(config::yaml::format_scalar("it's 1"), "it's 1");
    EXPECT_EQ(config::yaml::format_scalar("'x'"), "'''x'''");
    EXPECT_EQ(config::yaml::format_scalar("a\"b\\c\nd\te\x01"), "\"a\\\"b\\\\c\\nd\te\\x01\"");
}

TEST(YamlWrite, OneLinePerEntryInOrder) {
    const std::array<config::yaml::Entry, 3> entries{
        {{"url", "https://a.example.com"}, {"token", ""}, {"n", "1"}}};
    EXPECT_EQ(config::yaml::write_mapping(entries).value(),
              "url: https://a.example.com\ntoken: ''\nn: '1'\n");
}

TEST(YamlWrite, RefusesTextThatIsNotUtf8) {
    const std::array<config::yaml::Entry, 1> entries{{{"token", "ab\xff"}}};
    const auto written = config::yaml::write_mapping(entries);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().message(), "the value of `token` is not valid UTF-8");
}

TEST(YamlRead, EveryScalarIsTakenAsItsText) {
    struct Case {
        std::string name;
        std::string text;
        std::optional<std::string> url;
        std::optional<std::string> token = std::nullopt;
    };
    const std::vector<Case> cases = {
        {"integer", "url: 123\n", "123"},
        {"float keeps its digits", "url: 1.50\n", "1.50"},
        {"hexadecimal", "url: 0x1F\n", "0x1F"},
        {"boolean", "url: true\n", "true"},
        {"tilde", "url: ~\n", "~"},
        {"null word", "url: null\ntoken: NULL\n", "null", "NULL"},
        {"nothing after the colon", "url:\ntoken: t\n", "", "t"},
        {"nothing but a comment", "url:   # none\ntoken: t\n", "", "t"},
        {"empty at the end", "token: t\nurl:", "", "t"},
        {"next key spelled null", "url:\nnull: 5\n", ""},
        {"null on the next line", "url:\n  null\n", "null"},
        {"anchored null", "url: &a null\ntoken: *a\n", "null", "null"},
        {"alias of a skipped key", "base: &b https://h.example.com\nurl: *b\n", "https://h.example.com"},
        {"single quotes", "url: 'it''s'\n", "it's"},
        {"double quotes", "url: \"a\\tb\\u00e9\"\n", "a\tb\u00e9"},
        {"folded block", "url: >\n  folded\n  text\n", "folded text\n"},
        {"tagged", "url: !!int 5\n", "5"},
        {"quoted key", "\"url\": q\n", "q"},
        {"quotes inside quotes", "url: 'a''b'\ntoken: \"c\\\"d\"\n", "a'b", "c\"d"},
        {"quoted scalar over two lines", "url: 'two\n  lines'\n", "two lines"},
        {"flow mapping", "{url: f, token: g}", "f", "g"},
        {"byte-order mark", "\xEF\xBB\xBFurl: b\n", "b"},
        {"keys compare exactly", "URL: upper\nUrl: mixed\n", std::nullopt},
        {"unknown keys of every shape",
         "timeout: 30\nlist: [1, 2]\nnested: {a: {b: [c, {d: e}]}}\n? [complex, key]\n: value\nblock:\n  - "
         "x\n  - y: "
         "z\nurl: u\nempty:\n",
         "u"},
        {"unknown key repeated", "x: 1\nx: 2\nurl: u\n", "u"},
        {"document marker", "---\nurl: m\n...\n", "m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto values = read(c.text);
        ASSERT_TRUE(values.has_value()) << values.error().message();
        EXPECT_EQ((*values)[0], c.url);
        EXPECT_EQ((*values)[1], c.token);
    }
}

TEST(YamlRead, EmptyDocumentsGiveNothing) {
    for (const std::string text : {"", "\n\n", "# just a comment\n", "---\n", "--- \n...\n", "   \n"}) {
        SCOPED_TRACE("text: [" + text + "]");
        const auto values = read(text);
        ASSERT_TRUE(values.has_value()) << values.error().message();
        EXPECT_EQ((*values)[0], std::nullopt);
        EXPECT_EQ((*values)[1], std::nullopt);
    }
}

TEST(YamlRead, ErrorsNameWhatAndWhere) {
    struct Case {
        std::string name;
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"duplicate key", "url: a\ntoken: t\nurl: b\n", "duplicate field `url` at line 3 column 1"},
        {"duplicate in a flow mapping", "{token: a, token: b}",
         "duplicate field `token` at line 1 column 12"},
        {"duplicate after an empty value", "url:\nurl: x\n", "duplicate field `url` at line 2 column 1"},
        {"duplicate through a quoted key", "url: a\n'url': b\n", "duplicate field `url` at line 2 column 1"},
        {"sequence document", "- a\n- b\n",
         "invalid type: sequence, expected struct Config at line 1 column 1"},
        {"scalar document", "just text\n",
         "invalid type: string \"just text\", expected struct Config at line 1 column 1"},
        {"escaped controls in a scalar document", "\"\\e[31m\\tred\\\"\"\n",
         "invalid type: string \"\\u{1b}[31m\\tred\\\"\", expected struct Config at line 1 column 1"},
        {"null document", "~\n", "invalid type: null, expected struct Config at line 1 column 1"},
        {"sequence value", "url: [a]\n", "invalid type: sequence, expected a string at line 1 column 6"},
        {"mapping value", "token: t\nurl:\n  a: b\n",
         "invalid type: map, expected a string at line 3 column 3"},
        {"alias of a mapping", "m: &m {a: b}\nurl: *m\n",
         "invalid type: map, expected a string at line 2 column 6"},
        {"second document", "url: a\n---\nurl: b\n", "more than one YAML document at line 2 column 1"},
        // The parser reads a stray top-level comma as the start of endless
        // documents; the second one is refused.
        {"stray comma", ",\n", "more than one YAML document at line 1 column 1"},
        {"stray comma after a flow mapping", "{\"url\": \"http://x\", \"token\": \"t\"},",
         "more than one YAML document at line 1 column 34"},
        {"stray comma after a block mapping", "url: a\n,\n", "end of map not found at line 2 column 1"},
        {"control character", "url: a\x01\n", "control characters are not allowed at line 1 column 7"},
        {"unterminated single quote", "url: 'open\ntoken: x\n",
         "unterminated quoted scalar at line 1 column 6"},
        {"unterminated double quote", "token: t\nurl: &a \"open \\\" \n",
         "unterminated quoted scalar at line 2 column 6"},
        {"unterminated on one line", "url: 'open", "illegal EOF in scalar at line 1 column 11"},
        {"mapping inside a plain value", "url: b: c\n", "illegal map value at line 1 column 7"},
        {"undefined alias", "url: *nope\n", "the referenced anchor is not defined at line 1 column 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(error_of(c.text), c.message);
    }
}

TEST(YamlRead, ShapeNamedInTheErrorIsTheCallers) {
    constexpr std::array<std::string_view, 1> keys{"default"};
    const auto result = config::yaml::read_mapping("[a]", keys, "struct DefaultPointer");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(),
              "invalid type: sequence, expected struct DefaultPointer at line 1 column 1");
}

}  // namespace
