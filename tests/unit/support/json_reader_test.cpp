#include <gtest/gtest.h>

#include <string>
#include <support/json/reader.hpp>
#include <support/json/record.hpp>
#include <vector>

using nlohmann::ordered_json;
using support::json::Kind;
using support::json::Reader;

namespace {

// The untyped value's compact text, or the error text.
std::string outcome(std::string_view text) {
    auto value = support::json::parse<ordered_json>(text);
    return value ? value->dump() : value.error().to_string();
}

// The next key, "<end>" after the object, or the error text.
std::string next_key(Reader& reader) {
    auto key = reader.next_key();
    if (!key) {
        return "error: " + key.error().to_string();
    }
    return key->value_or("<end>");
}

std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

}  // namespace

TEST(JsonReader, SyntaxErrorsNameThePlaceNoticed) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"empty text", "", "EOF while parsing a value at line 1 column 0"},
        {"only whitespace", " \n ", "EOF while parsing a value at line 2 column 1"},
        {"junk", "?", "expected value at line 1 column 1"},
        {"misspelt literal", "[nul]", "expected ident at line 1 column 5"},
        {"truncated literal", "tru", "EOF while parsing a value at line 1 column 3"},
        {"capitalised literal", "True", "expected value at line 1 column 1"},
        {"second document", "[1] [2]", "trailing characters at line 1 column 5"},
        {"trailing comma in array", "[1,]", "trailing comma at line 1 column 4"},
        {"trailing comma in object", "{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"missing comma in array", "[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"missing comma in object", "{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"missing colon", "{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"key not a string", "{1:2}", "key must be a string at line 1 column 2"},
        {"comma before the first member", "{,\"a\":1}", "key must be a string at line 1 column 2"},
        {"leading comma in array", "[,1]", "expected value at line 1 column 2"},
        {"unclosed array", "[1", "EOF while parsing a list at line 1 column 2"},
        {"unclosed object", "{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        {"unclosed after comma", "[1,", "EOF while parsing a value at line 1 column 3"},
        {"unclosed string", "\"abc", "EOF while parsing a string at line 1 column 4"},
        {"raw control character", "\"a\tb\"",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"raw line break in a string", "[\"a\nb\"]",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 4"},
        {"unknown escape", "\"\\x\"", "invalid escape at line 1 column 3"},
        {"short unicode escape", "\"\\u12\"", "invalid escape at line 1 column 6"},
        {"lone trailing surrogate", "\"\\udc00\"", "invalid unicode code point at line 1 column 7"},
        {"lone leading surrogate", "\"\\ud800\"", "unexpected end of hex escape at line 1 column 8"},
        {"leading surrogate and a letter", "\"\\ud800\\u0041\"",
         "lone leading surrogate in hex escape at line 1 column 13"},
        {"invalid byte", "\"\xff\"", "invalid unicode code point at line 1 column 2"},
        {"overlong encoding", "\"\xc0\xaf\"", "invalid unicode code point at line 1 column 2"},
        {"encoded surrogate", "\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 2"},
        {"truncated sequence", "[\"\xe2\x82\"]", "invalid unicode code point at line 1 column 3"},
        {"beyond U+10FFFF", "\"\xf4\x90\x80\x80\"", "invalid unicode code point at line 1 column 2"},
        {"leading zero", "01", "invalid number at line 1 column 2"},
        {"minus alone", "-", "EOF while parsing a value at line 1 column 1"},
        {"minus and letter", "-a", "invalid number at line 1 column 2"},
        {"plus sign", "+1", "expected value at line 1 column 1"},
        {"dot without digits", "1.e5", "invalid number at line 1 column 3"},
        {"exponent without digits", "[1e+]", "invalid number at line 1 column 5"},
        {"leading dot", ".5", "expected value at line 1 column 1"},
        {"number beyond double", "[1e400]", "number out of range at line 1 column 6"},
        {"long integer beyond double", std::string(400, '9'), "number out of range at line 1 column 400"},
        {"byte order mark", "\xef\xbb\xbf{}", "expected value at line 1 column 1"},
        {"nesting beyond the limit", nested_arrays(Reader::k_max_depth + 1),
         "recursion limit exceeded at line 1 column 128"},
        {"error on a later line", "{\n  \"a\": [1,\n        2,,3]\n}", "expected value at line 3 column 11"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome(c.text), c.expected);
    }
}

TEST(JsonReader, AcceptsEveryValueForm) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;  // compact nlohmann text of the value
    };
    const std::vector<Case> cases = {
        {"whitespace everywhere", " \t\r\n{ \"a\" : [ 1 , true , null ] } \n", R"({"a":[1,true,null]})"},
        {"escapes", R"("\"\\\/\b\f\n\r\t\u00e9\u20AC\ud83d\ude00")",
         "\"\\\"\\\\/\\b\\f\\n\\r\\t\u00e9\u20ac\U0001F600\""},
        {"escaped nul", R"("a\u0000b")", "\"a\\u0000b\""},
        {"raw UTF-8", "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\x7f\"",
         "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\x7f\""},
        {"integers", "[0,-0,9223372036854775807,-9223372036854775808,18446744073709551615]",
         "[0,0,9223372036854775807,-9223372036854775808,18446744073709551615]"},
        {"integers beyond 64 bits", "[18446744073709551616,-9223372036854775809]",
         "[1.8446744073709552e+19,-9.223372036854776e+18]"},
        {"fractions and exponents", "[1.5,-0.0,1E2,1e-2,2.5e+3,1e-400,-1e-400]",
         "[1.5,-0.0,100.0,0.01,2500.0,0.0,-0.0]"},
        {"empty containers", "[[],{},\"\"]", R"([[],{},""])"},
        {"nesting at the limit", nested_arrays(Reader::k_max_depth), nested_arrays(Reader::k_max_depth)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome(c.text), c.expected);
    }
}

TEST(JsonReader, PullsValuesOneAtATime) {
    Reader reader(R"( {"n": null, "list": [true, "x", {"deep": [1, {"a": "\u0041"}]}], "int": -12} )");
    ASSERT_EQ(reader.peek_kind(), Kind::object);
    ASSERT_TRUE(reader.begin_object());

    ASSERT_EQ(next_key(reader), "n");
    ASSERT_TRUE(reader.member_colon());
    EXPECT_EQ(reader.take_null(), true);

    ASSERT_EQ(next_key(reader), "list");
    ASSERT_TRUE(reader.member_colon());
    EXPECT_EQ(reader.take_null(), false);
    ASSERT_TRUE(reader.begin_array());
    ASSERT_EQ(reader.next_element(), true);
    EXPECT_EQ(reader.read_bool(), true);
    ASSERT_EQ(reader.next_element(), true);
    EXPECT_EQ(reader.peek_kind(), Kind::string);
    EXPECT_EQ(reader.read_string(), "x");
    ASSERT_EQ(reader.next_element(), true);
    EXPECT_TRUE(reader.skip_value());
    EXPECT_EQ(reader.next_element(), false);

    ASSERT_EQ(next_key(reader), "int");
    ASSERT_TRUE(reader.member_colon());
    EXPECT_EQ(reader.read_i64(), -12);
    EXPECT_EQ(next_key(reader), "<end>");
    EXPECT_TRUE(reader.finish());
}

TEST(JsonReader, SkippedValuesAreStillValidated) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"bad escape inside", R"([{"a":"\z"}])", "invalid escape at line 1 column 9"},
        {"bad number inside", R"([[1,2,01]])", "invalid number at line 1 column 8"},
        {"invalid UTF-8 in a key", "[{\"\xfe\":1}]", "invalid unicode code point at line 1 column 4"},
        {"too deep", "[" + nested_arrays(Reader::k_max_depth) + "]",
         "recursion limit exceeded at line 1 column 128"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reader reader(c.text);
        auto skipped = reader.skip_value();
        ASSERT_FALSE(skipped);
        EXPECT_EQ(skipped.error().to_string(), c.expected);
    }
}

TEST(JsonReader, WrongKindsAreConsumedBeforeTheyAreReported) {
    // Positions after a scalar, at the bracket of a container; a malformed
    // value reports its own syntax error instead.
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"string", R"(  "ab")", "invalid type: string \"ab\", expected a boolean at line 1 column 6"},
        {"float", "2.50", "invalid type: floating point `2.5`, expected a boolean at line 1 column 4"},
        {"huge unsigned", "18446744073709551615",
         "invalid type: integer `18446744073709551615`, expected a boolean at line 1 column 20"},
        {"array", " [1]", "invalid type: sequence, expected a boolean at line 1 column 2"},
        {"object", "{}", "invalid type: map, expected a boolean at line 1 column 1"},
        {"malformed string", "\"a\\", "EOF while parsing a string at line 1 column 3"},
        {"malformed number", "1.", "EOF while parsing a value at line 1 column 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reader reader(c.text);
        auto value = reader.read_bool();
        ASSERT_FALSE(value);
        EXPECT_EQ(value.error().to_string(), c.expected);
    }
}
