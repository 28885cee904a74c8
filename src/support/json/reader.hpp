#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <support/json/error.hpp>
#include <vector>

namespace support::json {

// What the next value in the text starts with.
enum class Kind { null, boolean, number, string, array, object };

// A strict pull reader over one JSON text (RFC 8259, UTF-8). Values are
// taken one at a time; every byte that is passed over, skipped values
// included, is validated. Positions in errors are byte columns.
class Reader {
  public:
    // Containers nested deeper than this fail with "recursion limit exceeded".
    static constexpr std::size_t k_max_depth = 127;

    explicit Reader(std::string_view text) : text_(text) {}

    // Skip whitespace and tell what the next value is; fails at the end of
    // the text ("EOF while parsing a value") or on a byte no value starts
    // with ("expected value").
    ParseResult<Kind> peek_kind();

    // When the next value is the literal `null`, consume it and return true.
    ParseResult<bool> take_null();

    // Read a value of the named kind. Any other value is consumed (and
    // validated) and fails with "invalid type: {found}, expected {expected}".
    ParseResult<std::string> read_string(std::string_view expected = "a string");
    ParseResult<bool> read_bool(std::string_view expected = "a boolean");
    // An integer in the signed 64-bit range written without fraction or
    // exponent; "-0", fractions and exponents count as floating point.
    ParseResult<std::int64_t> read_i64();

    // Objects: `begin_object` consumes "{"; `next_key` returns the next
    // member's decoded key (stopping before the ':') or nothing once "}" is
    // consumed; `member_colon` consumes the ':' before the member's value.
    ParseResult<void> begin_object(std::string_view expected = "a map");
    ParseResult<std::optional<std::string>> next_key();
    ParseResult<void> member_colon();

    // Arrays: `begin_array` consumes "["; `next_element` returns true when
    // another element follows (its separator consumed) or false once "]" is
    // consumed.
    ParseResult<void> begin_array(std::string_view expected = "a sequence");
    ParseResult<bool> next_element();

    // Read and discard one value of any kind.
    ParseResult<void> skip_value();
    // Read one value of any kind as an untyped tree; objects keep their key
    // order and a repeated key keeps its first place with the last value.
    ParseResult<nlohmann::ordered_json> read_value();

    // Succeed when only whitespace is left ("trailing characters" otherwise).
    ParseResult<void> finish();

    // Fail with "invalid type: {found}, expected {expected}" for the next
    // value, consuming it first when it is a scalar.
    ParseError invalid_type(std::string_view expected);

    // An error with `message` at the position after the last consumed byte.
    ParseError error_here(std::string message) const;
    // An error with `message` at the next byte (the end of text when none).
    ParseError error_at_next(std::string message) const;

  private:
    std::optional<unsigned char> peek_byte();
    void skip_whitespace();
    // Open a container at the current byte, within the depth limit.
    ParseResult<void> enter();
    // Close the container whose end is the current byte.
    void leave();
    ParseResult<void> parse_literal(std::string_view rest);
    ParseResult<std::string> parse_string_body();
    ParseResult<void> parse_escape(std::string& out);
    ParseResult<std::uint32_t> parse_hex4();

    struct Number {
        std::string_view token;  // the number as written
        bool integral = false;   // no fraction, no exponent
        bool negative = false;
    };
    ParseResult<Number> parse_number();
    std::string describe_number(const Number& number) const;
    nlohmann::ordered_json number_value(const Number& number) const;
    // Read one value of any kind into `out`, or validate and drop it when
    // `out` is null.
    ParseResult<void> any_value(nlohmann::ordered_json* out);

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t depth_ = 0;
    // First-member/element flags of the open containers.
    std::vector<bool> first_;
};

}  // namespace support::json
