#pragma once

#include <cstddef>
#include <expected>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <support/error.hpp>

namespace support::json {

// A failed read of JSON text: the message and the 1-based line and column
// (in bytes) where the reader noticed the failure. Line 0 means "no
// position" (an error found in an already parsed value).
struct ParseError {
    std::string message;
    std::size_t line = 0;
    std::size_t column = 0;

    // "{message} at line {line} column {column}", or the message alone
    // when there is no position.
    std::string to_string() const;
};

template <class T>
using ParseResult = std::expected<T, ParseError>;

// The texts of failed reads of records and values (the configuration reader
// words its failures with them too).
std::string invalid_type_message(std::string_view found, std::string_view expected);
std::string invalid_value_message(std::string_view found, std::string_view expected);
std::string invalid_length_message(std::size_t count, std::string_view expected);
std::string missing_field_message(std::string_view key);
std::string duplicate_field_message(std::string_view key);

// How a value met in place of another is named in those texts: "null",
// "boolean `true`", "integer `5`", "floating point `1.5`", "string \"x\"",
// "sequence", "map".
std::string describe(const nlohmann::ordered_json& value);
std::string describe_string(std::string_view text);
std::string describe_integer(std::string_view digits);
std::string describe_float(double number);

// The error as a support::Error whose only message is `to_string()`.
support::Error into_error(ParseError error);

}  // namespace support::json
