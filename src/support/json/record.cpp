/*
 * Helpers behind the record tables in record.hpp: the two struct descriptions used in type and
 * length errors, and readers that turn an already parsed JSON value into a string, boolean or i64.
 * Errors built here carry position 0, 0 because an untyped value has no place in source text.
 */
#include <fmt/format.h>

#include <support/json/record.hpp>

namespace support::json::detail {

std::string struct_text(std::string_view name) { return fmt::format("struct {}", name); }

std::string element_count_text(std::string_view name, std::size_t count) {
    return fmt::format("struct {} with {} elements", name, count);
}

ParseError value_error(std::string message) { return ParseError{std::move(message), 0, 0}; }

ParseResult<std::string> string_from_value(const nlohmann::ordered_json& value, bool null_as_empty) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    // Null becomes empty text only when the field asks for it; otherwise null falls through to the
    // invalid type error.
    if (null_as_empty && value.is_null()) {
        return std::string();
    }
    return std::unexpected(value_error(invalid_type_message(describe(value), "a string")));
}

ParseResult<bool> bool_from_value(const nlohmann::ordered_json& value) {
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    return std::unexpected(value_error(invalid_type_message(describe(value), "a boolean")));
}

ParseResult<std::int64_t> i64_from_value(const nlohmann::ordered_json& value) {
    // nlohmann counts unsigned numbers as integers too, so only signed ones are taken directly
    // here.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        // An unsigned number above the i64 maximum, such as 9223372036854775808, is the right type
        // but out of range, so it gets an invalid value error rather than an invalid type one.
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(number);
        }
        return std::unexpected(value_error(invalid_value_message(describe(value), "i64")));
    }
    return std::unexpected(value_error(invalid_type_message(describe(value), "i64")));
}

}  // namespace support::json::detail
