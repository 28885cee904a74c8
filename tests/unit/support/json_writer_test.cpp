#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <support/json/writer.hpp>
#include <vector>

using nlohmann::ordered_json;
using support::json::Writer;

TEST(JsonWriter, StringsEscapeOnlyQuotesBackslashesAndControls) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"plain", "abc", R"("abc")"},
        {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
        {"two-character escapes", "\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {"other controls in lower-case hex", std::string("\x00\x01\x0b\x1f", 4),
         R"("\u0000\u0001\u000b\u001f")"},
        {"slash stays raw", "/", R"("/")"},
        {"delete and the C1 controls",
         "a\x7f"
         "b\xc2\x80"
         "c\xc2\x85\xc2\x9f",
         R"("a\u007fb\u0080c\u0085\u009f")"},
        {"non-ASCII stays raw, the neighbours of C1 included",
         "\xc2\xa0\xc2\xbf\xc3\x80\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xc4\x80",
         "\"\xc2\xa0\xc2\xbf\xc3\x80\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xc4\x80\""},
        {"escapes between raw runs", std::string(40, 'x') + "\x7f\n\"" + std::string(40, 'y'),
         "\"" + std::string(40, 'x') + R"(\u007f\n\")" + std::string(40, 'y') + "\""},
        {"invalid UTF-8 becomes U+FFFD",
         "a\xff"
         "b\xc3",
         "\"a\xef\xbf\xbd"
         "b\xef\xbf\xbd\""},
        {"encoded surrogate becomes U+FFFD", "\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
        {"C1 lead byte without its continuation", "a\xc2", "\"a\xef\xbf\xbd\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(support::json::pretty(ordered_json(c.text)), c.expected);
        Writer writer;
        writer.string(c.text);
        EXPECT_EQ(writer.text(), c.expected);
    }
}

TEST(JsonWriter, ValuesInTheHouseLayout) {
    struct Case {
        const char* name;
        ordered_json value;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"scalars", ordered_json::parse(R"([null,true,false,-7,18446744073709551615,1.0,0.1,1e20,-0.0])"),
         "[\n  null,\n  true,\n  false,\n  -7,\n  18446744073709551615,\n  1.0,\n  0.1,\n  1e+20,\n  "
         "-0.0\n]"},
        {"empty containers", ordered_json::parse(R"({"a":[],"b":{},"c":[[],{}]})"),
         "{\n  \"a\": [],\n  \"b\": {},\n  \"c\": [\n    [],\n    {}\n  ]\n}"},
        {"key order kept and keys escaped", ordered_json::parse(R"({"z":1,"a\n\"":{"y":[{"x":null}]}})"),
         "{\n  \"z\": 1,\n  \"a\\n\\\"\": {\n    \"y\": [\n      {\n        \"x\": null\n      }\n    ]\n  "
         "}\n}"},
        {"empty top-level object", ordered_json::object(), "{}"},
        {"non-finite number", ordered_json(std::numeric_limits<double>::infinity()), "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(support::json::pretty(c.value), c.expected);
    }
}

TEST(JsonWriter, StreamsMembersAndElementsAtAnyDepth) {
    Writer writer;
    writer.begin_object();
    writer.key("issue");
    writer.string("A-1");
    writer.key("values");
    writer.begin_array();
    writer.integer(-3);
    writer.value(ordered_json::parse(R"({"k":[1]})"));
    writer.begin_object();
    writer.end_object();
    writer.null();
    writer.end_array();
    writer.key("dry_run");
    writer.boolean(true);
    writer.end_object();
    EXPECT_EQ(writer.text(),
              "{\n"
              "  \"issue\": \"A-1\",\n"
              "  \"values\": [\n"
              "    -3,\n"
              "    {\n"
              "      \"k\": [\n"
              "        1\n"
              "      ]\n"
              "    },\n"
              "    {},\n"
              "    null\n"
              "  ],\n"
              "  \"dry_run\": true\n"
              "}");
}

TEST(JsonWriter, CompactTextOnOneLineWithTheSameEscapes) {
    struct Case {
        const char* name;
        ordered_json value;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"key order kept, no spaces", ordered_json::parse(R"({"z":[1,{"a":null}],"b":{},"c":[]})"),
         R"({"z":[1,{"a":null}],"b":{},"c":[]})"},
        {"escapes", ordered_json(std::string("q\"b\\\b\t\n\x01\xc3\xa9")),
         "\"q\\\"b\\\\\\b\\t\\n\\u0001\xc3\xa9\""},
        // A truncated sequence is one replacement, not one per byte.
        {"invalid UTF-8", ordered_json(std::string("a\xe2\x82z\xff")), "\"a\xef\xbf\xbdz\xef\xbf\xbd\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(support::json::compact(c.value), c.expected);
        if (c.value.is_string()) {
            // The pretty writer quotes a string as the compact one does (it alone escapes DEL and C1).
            EXPECT_EQ(support::json::pretty(c.value), c.expected);
        }
    }
}
