#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ov/issue_models.hpp>
#include <ov/output.hpp>

namespace {

using ov::models::CustomField;

CustomField field(std::string name, std::string_view value_json) {
    CustomField result;
    result.name = std::move(name);
    result.value = nlohmann::ordered_json::parse(value_json);
    return result;
}

TEST(FormatMillis, ShowsUtcMinutesWithinFourDigitYears) {
    const struct {
        std::string_view name;
        std::int64_t millis;
        std::string_view expected;
    } cases[] = {
        {"zero is missing", 0, "unknown-date"},
        {"negative", -1, "unknown-date"},
        {"smallest", std::numeric_limits<std::int64_t>::min(), "unknown-date"},
        {"first millisecond", 1, "1970-01-01 00:00"},
        {"seconds dropped, not rounded", 59'999, "1970-01-01 00:00"},
        {"one minute", 60'000, "1970-01-01 00:01"},
        {"leap day afternoon", 1'709'210'096'789, "2024-02-29 12:34"},
        {"last minute of a century", 946'684'799'999, "1999-12-31 23:59"},
        {"last millisecond of 9999", 253'402'300'799'999, "9999-12-31 23:59"},
        {"one past 9999", 253'402'300'800'000, "unknown-date"},
        {"largest", std::numeric_limits<std::int64_t>::max(), "unknown-date"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ov::output::format_millis(c.millis), c.expected);
    }
}

TEST(CompactText, CollapsesWhiteSpaceAndShortensToWholeCharacters) {
    const std::string letters_200(200, 'x');
    const std::string letters_180(180, 'y');
    const struct {
        std::string_view name;
        std::string input;
        std::size_t max;
        std::string expected;
    } cases[] = {
        {"white space only", " \t\n \r\n", 180, ""},
        {"tab and line break between words", "one\t\ntwo", 180, "one two"},
        {"ends trimmed, runs collapsed", "  a   b\n\n c  ", 180, "a b c"},
        {"unicode white space", "\u00A0a\u2003\u3000b\u2029\u0085", 180, "a b"},
        {"zero width space is kept", "a\u200Bb", 180, "a\u200Bb"},
        {"long ascii text", letters_200, 180, std::string(177, 'x') + "..."},
        {"exactly max after compaction", "  " + letters_180 + "\n", 180, letters_180},
        {"one byte over", "abcdef", 5, "ab..."},
        {"exactly max", "abcde", 5, "abcde"},
        {"room for one letter and dots", "abcde", 4, "a..."},
        {"multi-byte character crossing the cut is left out", "abcd\u00E9xyz", 8, "abcd..."},
        {"multi-byte character that fits is kept", "abc\u00E9wxyz", 8, "abc\u00E9..."},
        {"four-byte character left out", "ab\U0001F600cdef", 8, "ab..."},
        {"max 3 takes letters without dots", "abcdef", 3, "abc"},
        {"max 3 counts characters", "\u00E9\u00E9\u00E9\u00E9", 3, "\u00E9\u00E9\u00E9"},
        {"max 0", "abcdef", 0, ""},
        {"invalid bytes pass through as characters", "a\xFF  \x80z", 180, "a\xFF \x80z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string compacted = ov::output::compact_text(c.input, c.max);
        EXPECT_EQ(compacted, c.expected);
        if (c.max >= 4) {
            EXPECT_LE(compacted.size(), c.max);
        }
    }
}

TEST(WorkDuration, PresentationElseMinutesElseNothing) {
    const struct {
        std::string_view name;
        ov::models::WorkDuration duration;
        std::string_view expected;
    } cases[] = {
        {"presentation wins", {.minutes = 480, .presentation = "1d"}, "1d"},
        {"minutes", {.minutes = 90, .presentation = ""}, "1h 30m"},
        {"no minutes", {.minutes = 0, .presentation = ""}, ""},
        {"negative minutes", {.minutes = -30, .presentation = ""}, ""},
        {"too many minutes are clamped",
         {.minutes = std::numeric_limits<std::int64_t>::max(), .presentation = ""},
         "854015929338405d 1h"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ov::output::work_duration(c.duration), c.expected);
    }
}

TEST(AuthorName, PrefersFullNameThenLogin) {
    const struct {
        std::string_view name;
        ov::models::Author author;
        std::string_view expected;
    } cases[] = {
        {"both", {.login = "jdoe", .fullName = "Jane Doe"}, "Jane Doe"},
        {"login only", {.login = "jdoe", .fullName = ""}, "jdoe"},
        {"full name only", {.login = "", .fullName = "Jane Doe"}, "Jane Doe"},
        {"neither", {.login = "", .fullName = ""}, "unknown"},
        {"blank full name is still a name", {.login = "jdoe", .fullName = " "}, " "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ov::output::author_name(c.author), c.expected);
    }
}

TEST(CustomFieldValuePresentation, ShowsPeopleNamesAndPresentations) {
    const struct {
        std::string_view value;
        std::string_view expected;
    } cases[] = {
        {R"({"fullName":"Jane Doe","login":"jane"})", "Jane Doe"},
        {R"([{"fullName":"Ann"},{"fullName":"Bob"}])", "Ann, Bob"},
        {R"([{"fullName":"Ann"},"x",{"fullName":""},{"login":"c"},{"fullName":7},{"fullName":"Bob"}])",
         "Ann, Bob"},
        {R"({"fullName":"","name":"Open"})", "Open"},
        {R"({"fullName":5,"name":"Open"})", "Open"},
        {R"({"presentation":"","name":"Major"})", "Major"},
        {R"({"presentation":null,"name":"Major"})", "Major"},
        {R"({"presentation":"3h 20m","name":"ignored","minutes":200})", "3h 20m"},
        {R"({"name":""})", ""},
        {R"({"name":5,"id":"1"})", R"({"name":5,"id":"1"})"},
        {R"({"z":1,"$type":"X","a":[true,null]})", R"({"z":1,"$type":"X","a":[true,null]})"},
        {R"({})", "{}"},
        {R"([{"name":"a"},{"name":"b"}])", R"([{"name":"a"},{"name":"b"}])"},
        {R"([])", "[]"},
        {R"(null)", ""},
        {R"("plain \"text\"")", R"(plain "text")"},
        {R"("")", ""},
        {R"(3)", "3"},
        {R"(-7)", "-7"},
        {R"(1.5)", "1.5"},
        {R"(true)", "true"},
        {R"(false)", "false"},
        {R"(["a\"b\\","\n\t\u0001","\u00e9\u007f"])", "[\"a\\\"b\\\\\",\"\\n\\t\\u0001\",\"\u00E9\x7F\"]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ov::output::custom_field_value_presentation(field("Field", c.value)), c.expected);
    }
}

TEST(CustomFieldPresentation, FirstMatchingNameDecides) {
    const std::vector<CustomField> fields = {
        field("Priority", R"({"name":"Major"})"),        field("Assignee", "null"),
        field("Assignee(s)", R"([{"fullName":"Ann"}])"), field("State", R"({"name":"Open"})"),
        field("State", R"({"name":"Closed"})"),
    };
    using Names = std::vector<std::string_view>;
    const struct {
        std::string_view name;
        Names names;
        std::string_view expected;
    } cases[] = {
        {"an empty value still decides", {"Assignee", "Assignee(s)"}, ""},
        {"later name used when the first is missing", {"Owner", "Assignee(s)"}, "Ann"},
        {"names searched over all fields in order", {"State", "Priority"}, "Open"},
        {"first of repeated fields", {"State"}, "Open"},
        {"exact, case-sensitive match", {"state", "priority "}, ""},
        {"no names", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ov::output::custom_field_presentation(fields, c.names), c.expected);
    }
    EXPECT_EQ(ov::output::custom_field_presentation({}, Names{"State"}), "");
}

TEST(Tail, KeepsTheLastItemsInOrder) {
    const std::vector<int> seven = {1, 2, 3, 4, 5, 6, 7};
    const std::vector<int> three = {1, 2, 3};
    EXPECT_EQ(ov::output::tail(seven, 5), (std::vector<int>{3, 4, 5, 6, 7}));
    EXPECT_EQ(ov::output::tail(three, 5), three);
    EXPECT_EQ(ov::output::tail(three, 3), three);
    EXPECT_EQ(ov::output::tail(three, 0), std::vector<int>{});
    EXPECT_EQ(ov::output::tail(std::vector<int>{}, 5), std::vector<int>{});
    const std::vector<std::string> texts = {"a", "b"};
    EXPECT_EQ(ov::output::tail(texts, 1), std::vector<std::string>{"b"});
}

}  // namespace
