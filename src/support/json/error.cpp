/*
 * Words the failures of JSON reading as text. ParseError::to_string adds a position when it has
 * one, the *_message functions give the fixed sentences, and the describe functions name the value
 * that was found, so a message reads like "invalid type: integer `5`, expected a string". describe
 * dispatches on the kind of an already parsed nlohmann value and shares describe_integer,
 * describe_float and describe_string with the streaming reader, so both word a found value alike.
 */
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <support/debug_quote.hpp>
#include <support/json/error.hpp>

namespace support::json {

std::string ParseError::to_string() const {
    if (line == 0) {
        return message;
    }
    return fmt::format("{} at line {} column {}", message, line, column);
}

Error into_error(ParseError error) { return make_error(error.to_string()); }

std::string invalid_type_message(std::string_view found, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", found, expected);
}

std::string invalid_value_message(std::string_view found, std::string_view expected) {
    return fmt::format("invalid value: {}, expected {}", found, expected);
}

std::string invalid_length_message(std::size_t count, std::string_view expected) {
    return fmt::format("invalid length {}, expected {}", count, expected);
}

std::string missing_field_message(std::string_view key) { return fmt::format("missing field `{}`", key); }

std::string duplicate_field_message(std::string_view key) { return fmt::format("duplicate field `{}`", key); }

std::string describe_string(std::string_view text) {
    // Debug-quoted, so that control characters in a tracker's value cannot
    // garble the error report.
    return "string " + debug_quote(text);
}

std::string describe_integer(std::string_view digits) { return fmt::format("integer `{}`", digits); }

std::string describe_float(double number) {
    char buffer[64];
    // Without a format, to_chars writes the shortest text that reads back as the same double;
    // should it fail, the text is left empty.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    // A floating-point value always shows as one, "1.0" rather than "1".
    if (text.find_first_of(".ein") == std::string::npos) {
        // '.' marks a fraction, 'e' an exponent, and 'i' or 'n' the words inf and nan, which take
        // no suffix: 2.0 prints as "2" and becomes "2.0", while 1e300 stays "1e+300".
        text += ".0";
    }
    return fmt::format("floating point `{}`", text);
}

std::string describe(const nlohmann::ordered_json& value) {
    switch (value.type()) {
        case nlohmann::ordered_json::value_t::null:
            return "null";
        case nlohmann::ordered_json::value_t::boolean:
            return value.get<bool>() ? "boolean `true`" : "boolean `false`";
        case nlohmann::ordered_json::value_t::number_integer:
            return describe_integer(std::to_string(value.get<std::int64_t>()));
        case nlohmann::ordered_json::value_t::number_unsigned:
            return describe_integer(std::to_string(value.get<std::uint64_t>()));
        case nlohmann::ordered_json::value_t::number_float:
            return describe_float(value.get<double>());
        case nlohmann::ordered_json::value_t::string:
            return describe_string(value.get_ref<const std::string&>());
        case nlohmann::ordered_json::value_t::array:
            return "sequence";
        case nlohmann::ordered_json::value_t::object:
            return "map";
        case nlohmann::ordered_json::value_t::binary:
            return "byte array";
        // Only a discarded value breaks out of the switch, reaching the final return below.
        case nlohmann::ordered_json::value_t::discarded:
            break;
    }
    return "discarded value";
}

}  // namespace support::json
