/*
 * Implements the strict pull reader: callers ask peek_kind what comes next, then read a scalar,
 * walk an object with begin_object, next_key and member_colon, or an array with begin_array and
 * next_element, and end with finish. All methods share one cursor, pos_, into the borrowed text,
 * and the reading calls skip leading whitespace themselves and advance past the bytes they
 * accepted. depth_ and first_ follow the open containers, enter and leave keeping them in step,
 * and first_ decides whether a separator must come before the next member. any_value recurses
 * through the same calls to build an ordered_json tree or only to validate.
 */
#include <algorithm>
#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>
#include <support/json/reader.hpp>
#include <support/text.hpp>
#include <support/unicode.hpp>

namespace support::json {
namespace {

// Only the four whitespace bytes JSON allows; a form feed or a non-breaking space is not skipped.
bool is_whitespace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// The decimal exponent of the leading digit of a well-formed JSON number
// (1 for "12.5", -2 for "0.01e0"), saturated far outside the double range.
long long magnitude(std::string_view token) {
    // The token must be non-empty, as front() is read. For "12.5" the integer digits are "12" with
    // the first non-zero at offset 0, giving 2 - 1 + 0 = 1; for "0.01e0" the integer part is all
    // zeros and the first non-zero fraction digit sits at offset 1, giving -1 - 1 + 0 = -2.
    std::size_t i = token.front() == '-' ? 1 : 0;
    const std::size_t int_begin = i;
    while (i < token.size() && is_digit(token[i])) {
        ++i;
    }
    const std::size_t int_end = i;
    std::size_t frac_begin = i;
    std::size_t frac_end = i;
    if (i < token.size() && token[i] == '.') {
        frac_begin = ++i;
        while (i < token.size() && is_digit(token[i])) {
            ++i;
        }
        frac_end = i;
    }
    long long exponent = 0;
    // Whatever follows the integer and fraction of a well-formed token is the exponent marker, its
    // optional sign and its digits.
    if (i < token.size()) {  // 'e' or 'E'
        ++i;
        bool negative = false;
        if (token[i] == '+' || token[i] == '-') {
            negative = token[i] == '-';
            ++i;
        }
        for (; i < token.size(); ++i) {
            // Capping at one billion keeps a long run of exponent digits from overflowing long
            // long while staying far beyond any double exponent.
            exponent = std::min(exponent * 10 + (token[i] - '0'), 1'000'000'000LL);
        }
        if (negative) {
            exponent = -exponent;
        }
    }
    for (std::size_t d = int_begin; d < int_end; ++d) {
        if (token[d] != '0') {
            return static_cast<long long>(int_end - d) - 1 + exponent;
        }
    }
    for (std::size_t d = frac_begin; d < frac_end; ++d) {
        if (token[d] != '0') {
            return -static_cast<long long>(d - frac_begin) - 1 + exponent;
        }
    }
    // Every digit is zero, so the value is zero and can neither overflow nor underflow.
    return 0;
}

// The nearest double of a well-formed JSON number, or nothing when it lies
// beyond the double range (a value too small to represent becomes zero).
std::optional<double> to_double(std::string_view token) {
    double value = 0;
    // from_chars in its general format accepts the JSON number grammar as written, a leading minus
    // included.
    auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (ec == std::errc()) {
        return value;
    }
    // from_chars reports both overflow and underflow as out of range; the
    // decimal magnitude tells which one happened.
    if (magnitude(token) > 0) {
        return std::nullopt;
    }
    // "1e400" has magnitude 400 and yields nothing above, while "-1e-400" has magnitude -400 and
    // becomes -0.0, keeping its sign.
    return token.front() == '-' ? -0.0 : 0.0;
}

}  // namespace

// Empty at the end of the text; callers compare the result with a character directly, and an empty
// optional equals no character.
std::optional<unsigned char> Reader::peek_byte() {
    if (pos_ >= text_.size()) {
        return std::nullopt;
    }
    return static_cast<unsigned char>(text_[pos_]);
}

void Reader::skip_whitespace() {
    while (pos_ < text_.size() && is_whitespace(static_cast<unsigned char>(text_[pos_]))) {
        ++pos_;
    }
}

namespace {

ParseError error_at(std::string_view text, std::size_t index, std::string message) {
    index = std::min(index, text.size());
    const std::string_view before = text.substr(0, index);
    const std::size_t lines = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t last_newline = before.rfind('\n');
    const std::size_t column = last_newline == std::string_view::npos ? index : index - last_newline - 1;
    return ParseError{std::move(message), lines + 1, column};
}

}  // namespace

// The column is the count of bytes consumed on this line, which is the 1-based column of the last
// consumed byte.
ParseError Reader::error_here(std::string message) const { return error_at(text_, pos_, std::move(message)); }

ParseError Reader::error_at_next(std::string message) const {
    if (pos_ >= text_.size()) {
        // At the end there is no next byte, so the position after the last byte is reported.
        return error_here(std::move(message));
    }
    // The column of the byte itself, also when that byte is a line break.
    ParseError error = error_at(text_, pos_, std::move(message));
    // Adding one turns the count of bytes before the next byte into that byte's own 1-based
    // column: in "[x" with the cursor on x, error_at gives column 1 and the error reports column
    // 2.
    ++error.column;
    return error;
}

ParseResult<Kind> Reader::peek_kind() {
    skip_whitespace();
    const auto byte = peek_byte();
    if (!byte) {
        return std::unexpected(error_at_next("EOF while parsing a value"));
    }
    // Only the first byte is examined and nothing is consumed; "nope" counts as null here and
    // fails with "expected ident" once its literal is read.
    switch (*byte) {
        case 'n':
            return Kind::null;
        case 't':
        case 'f':
            return Kind::boolean;
        case '"':
            return Kind::string;
        case '[':
            return Kind::array;
        case '{':
            return Kind::object;
        default:
            if (*byte == '-' || is_digit(*byte)) {
                return Kind::number;
            }
            return std::unexpected(error_at_next("expected value"));
    }
}

// Callers have already consumed the literal's first letter; the rest is matched byte by byte, and
// the error points at the first byte that differs or at the end of text.
ParseResult<void> Reader::parse_literal(std::string_view rest) {
    for (char expected : rest) {
        const auto byte = peek_byte();
        if (!byte) {
            return std::unexpected(error_at_next("EOF while parsing a value"));
        }
        if (*byte != static_cast<unsigned char>(expected)) {
            return std::unexpected(error_at_next("expected ident"));
        }
        ++pos_;
    }
    return {};
}

ParseResult<bool> Reader::take_null() {
    skip_whitespace();
    // Any other byte, and the end of the text, leave the cursor in place and return false; the end
    // yields no error here.
    if (peek_byte() != 'n') {
        return false;
    }
    ++pos_;
    OV_TRY(parse_literal("ull"));
    return true;
}

// Accumulates four hex digits most significant first, so "00e9" gives 0xE9; a missing or non-hex
// digit fails at that digit, with the earlier ones already consumed.
ParseResult<std::uint32_t> Reader::parse_hex4() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const auto byte = peek_byte();
        if (!byte) {
            return std::unexpected(error_at_next("EOF while parsing a string"));
        }
        const int digit = support::text::hex_value(static_cast<char>(*byte));
        if (digit < 0) {
            return std::unexpected(error_at_next("invalid escape"));
        }
        ++pos_;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
}

// Called with the backslash already consumed; the decoded bytes are appended to `out`.
ParseResult<void> Reader::parse_escape(std::string& out) {
    const auto byte = peek_byte();
    if (!byte) {
        return std::unexpected(error_at_next("EOF while parsing a string"));
    }
    char simple = 0;
    switch (*byte) {
        case '"':
            simple = '"';
            break;
        case '\\':
            simple = '\\';
            break;
        case '/':
            simple = '/';
            break;
        case 'b':
            simple = '\b';
            break;
        case 'f':
            simple = '\f';
            break;
        case 'n':
            simple = '\n';
            break;
        case 'r':
            simple = '\r';
            break;
        case 't':
            simple = '\t';
            break;
        case 'u':
            break;
        default:
            return std::unexpected(error_at_next("invalid escape"));
    }
    ++pos_;
    if (simple != 0) {
        out += simple;
        return {};
    }
    OV_TRY_ASSIGN(auto first, parse_hex4());
    std::uint32_t code_point = first;
    // A trailing surrogate cannot start a pair; the error is placed after its four digits.
    if (code_point >= 0xDC00 && code_point <= 0xDFFF) {
        return std::unexpected(error_here("invalid unicode code point"));
    }
    if (code_point >= 0xD800 && code_point <= 0xDBFF) {
        // A leading surrogate must be followed by an escaped trailing one.
        for (char expected : std::string_view("\\u")) {
            const auto next = peek_byte();
            if (!next) {
                return std::unexpected(error_at_next("EOF while parsing a string"));
            }
            if (*next != static_cast<unsigned char>(expected)) {
                return std::unexpected(error_at_next("unexpected end of hex escape"));
            }
            ++pos_;
        }
        OV_TRY_ASSIGN(auto second, parse_hex4());
        if (second < 0xDC00 || second > 0xDFFF) {
            return std::unexpected(error_here("lone leading surrogate in hex escape"));
        }
        code_point = 0x10000 + ((code_point - 0xD800) << 10) + (second - 0xDC00);
    }
    // Surrogates are either rejected or combined here, and a pair yields at most 0x10000 + (0x3FF
    // << 10) + 0x3FF = 0x10FFFF.
    out += unicode::encode_utf8(static_cast<char32_t>(code_point));
    return {};
}

// Called after the opening quote is consumed; returns the decoded text and consumes the closing
// quote.
ParseResult<std::string> Reader::parse_string_body() {
    std::string out;
    while (true) {
        // Copy the run of plain bytes at once.
        std::size_t run = pos_;
        while (run < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[run]);
            // The run stops at a quote, a backslash, a raw control byte, or any non-ASCII byte,
            // which is validated as UTF-8 below.
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) {
                break;
            }
            ++run;
        }
        out.append(text_.substr(pos_, run - pos_));
        pos_ = run;
        const auto byte = peek_byte();
        if (!byte) {
            return std::unexpected(error_at_next("EOF while parsing a string"));
        }
        if (*byte == '"') {
            ++pos_;
            return out;
        }
        if (*byte == '\\') {
            ++pos_;
            OV_TRY(parse_escape(out));
            continue;
        }
        // JSON forbids unescaped bytes below 0x20 inside strings.
        if (*byte < 0x20) {
            return std::unexpected(
                error_at_next("control character (\\u0000-\\u001F) found while parsing a string"));
        }
        // decode_first checks one UTF-8 sequence at the cursor; when it is valid its bytes are
        // copied unchanged, so the output holds only validated sequences.
        const auto decoded = unicode::decode_first(text_.substr(pos_));
        if (!decoded.valid) {
            return std::unexpected(error_at_next("invalid unicode code point"));
        }
        out.append(text_.substr(pos_, decoded.length));
        pos_ += decoded.length;
    }
}

// Checks the JSON number grammar and returns a view of its text with flags; the value itself is
// converted only when a caller needs it.
ParseResult<Reader::Number> Reader::parse_number() {
    const std::size_t begin = pos_;
    Number number;
    auto expect_digit = [&]() -> ParseResult<void> {
        const auto byte = peek_byte();
        if (!byte) {
            return std::unexpected(error_at_next("EOF while parsing a value"));
        }
        if (!is_digit(*byte)) {
            return std::unexpected(error_at_next("invalid number"));
        }
        return {};
    };
    auto skip_digits = [&] {
        while (pos_ < text_.size() && is_digit(static_cast<unsigned char>(text_[pos_]))) {
            ++pos_;
        }
    };
    if (peek_byte() == '-') {
        number.negative = true;
        ++pos_;
    }
    OV_TRY(expect_digit());
    // expect_digit has confirmed a byte here, so indexing stays in range. A leading 0 must stand
    // alone: "01" fails while "0" and "0.1" pass.
    if (text_[pos_] == '0') {
        ++pos_;
        if (const auto next = peek_byte(); next && is_digit(*next)) {
            return std::unexpected(error_at_next("invalid number"));
        }
    } else {
        skip_digits();
    }
    number.integral = true;
    if (peek_byte() == '.') {
        number.integral = false;
        ++pos_;
        OV_TRY(expect_digit());
        skip_digits();
    }
    if (const auto next = peek_byte(); next == 'e' || next == 'E') {
        number.integral = false;
        ++pos_;
        if (const auto sign = peek_byte(); sign == '+' || sign == '-') {
            ++pos_;
        }
        OV_TRY(expect_digit());
        skip_digits();
    }
    // The token is a view into the reader's text and stays valid only while that text does.
    number.token = text_.substr(begin, pos_ - begin);
    // Integers of up to 18 digits always fit; anything else must at least
    // fit a double.
    if ((!number.integral || number.token.size() > 18) && !to_double(number.token)) {
        // The error is placed after the whole token.
        return std::unexpected(error_here("number out of range"));
    }
    return number;
}

// An integral token that parses into int64 or uint64 is named as an integer, anything else as a
// float: "-0" is excluded so it reads as floating point `-0.0`, and "18446744073709551616", one
// past the uint64 range, is named as a float.
std::string Reader::describe_number(const Number& number) const {
    if (number.integral && number.token != "-0") {
        std::int64_t signed_value = 0;
        std::uint64_t unsigned_value = 0;
        const char* first = number.token.data();
        const char* last = first + number.token.size();
        if (std::from_chars(first, last, signed_value).ec == std::errc() ||
            std::from_chars(first, last, unsigned_value).ec == std::errc()) {
            return describe_integer(number.token);
        }
    }
    return describe_float(to_double(number.token).value_or(0.0));
}

// Scalars are read to their end, so their own syntax error wins over the type error, which is then
// placed after them; an array or object is not entered, and the error points at its bracket.
ParseError Reader::invalid_type(std::string_view expected) {
    auto kind = peek_kind();
    if (!kind) {
        return std::move(kind).error();
    }
    std::string found;
    switch (*kind) {
        case Kind::null:
            ++pos_;
            if (auto literal = parse_literal("ull"); !literal) {
                return std::move(literal).error();
            }
            found = "null";
            break;
        case Kind::boolean: {
            const bool value = text_[pos_] == 't';
            ++pos_;
            if (auto literal = parse_literal(value ? "rue" : "alse"); !literal) {
                return std::move(literal).error();
            }
            found = value ? "boolean `true`" : "boolean `false`";
            break;
        }
        case Kind::number: {
            auto number = parse_number();
            if (!number) {
                return std::move(number).error();
            }
            found = describe_number(*number);
            break;
        }
        case Kind::string: {
            ++pos_;
            auto text = parse_string_body();
            if (!text) {
                return std::move(text).error();
            }
            found = describe_string(*text);
            break;
        }
        case Kind::array:
            return error_at_next(invalid_type_message("sequence", expected));
        case Kind::object:
            return error_at_next(invalid_type_message("map", expected));
    }
    return error_here(invalid_type_message(found, expected));
}

ParseResult<std::string> Reader::read_string(std::string_view expected) {
    OV_TRY_ASSIGN(auto kind, peek_kind());
    if (kind != Kind::string) {
        return std::unexpected(invalid_type(expected));
    }
    // Consumes the opening quote that peek_kind left at the cursor.
    ++pos_;
    return parse_string_body();
}

ParseResult<bool> Reader::read_bool(std::string_view expected) {
    OV_TRY_ASSIGN(auto kind, peek_kind());
    if (kind != Kind::boolean) {
        return std::unexpected(invalid_type(expected));
    }
    // peek_kind matched 't' or 'f' here, so the first letter alone picks the literal to match.
    const bool value = text_[pos_] == 't';
    ++pos_;
    OV_TRY(parse_literal(value ? "rue" : "alse"));
    return value;
}

// "9223372036854775807" is returned; "9223372036854775808" fails with "invalid value: integer
// `9223372036854775808`, expected i64"; "-9223372036854775809" falls through to the floating-point
// type error. The number is consumed before either error, which is placed after it.
ParseResult<std::int64_t> Reader::read_i64() {
    constexpr std::string_view k_expected = "i64";
    OV_TRY_ASSIGN(auto kind, peek_kind());
    if (kind != Kind::number) {
        return std::unexpected(invalid_type(k_expected));
    }
    OV_TRY_ASSIGN(auto number, parse_number());
    if (number.integral && number.token != "-0") {
        std::int64_t value = 0;
        const auto [end, ec] =
            std::from_chars(number.token.data(), number.token.data() + number.token.size(), value);
        if (ec == std::errc()) {
            return value;
        }
        if (!number.negative) {
            return std::unexpected(
                error_here(invalid_value_message(describe_integer(number.token), k_expected)));
        }
    }
    // Fractions, exponents, minus zero and integers below the range are
    // floating-point values.
    return std::unexpected(
        error_here(invalid_type_message(describe_float(to_double(number.token).value_or(0.0)), k_expected)));
}

// The depth is checked before anything is consumed, so with k_max_depth 127 the 128th nested
// opening bracket fails with the cursor still on it; otherwise the bracket is consumed and a fresh
// first-member flag pushed.
ParseResult<void> Reader::enter() {
    if (depth_ >= k_max_depth) {
        return std::unexpected(error_at_next("recursion limit exceeded"));
    }
    ++depth_;
    ++pos_;
    first_.push_back(true);
    return {};
}

// Called from next_key and next_element with the cursor on the closing bracket; consumes it and
// drops that container's flag, so first_ keeps the same size as depth_.
void Reader::leave() {
    ++pos_;
    --depth_;
    first_.pop_back();
}

ParseResult<void> Reader::begin_object(std::string_view expected) {
    OV_TRY_ASSIGN(auto kind, peek_kind());
    if (kind != Kind::object) {
        return std::unexpected(invalid_type(expected));
    }
    return enter();
}

// Requires an open object, as first_.back() is read. In "{}" the brace closes at once; before any
// later key a comma is required, so "{"a":1 "b":2}" fails with expected `,` or `}`, "{"a":1,}"
// with trailing comma and "{,}" with key must be a string. The cursor ends after the key's closing
// quote, and member_colon and a value read must follow before the next call.
ParseResult<std::optional<std::string>> Reader::next_key() {
    skip_whitespace();
    auto byte = peek_byte();
    if (!byte) {
        return std::unexpected(error_at_next("EOF while parsing an object"));
    }
    if (*byte == '}') {
        leave();
        return std::nullopt;
    }
    if (!first_.back()) {
        if (*byte != ',') {
            return std::unexpected(error_at_next("expected `,` or `}`"));
        }
        ++pos_;
        skip_whitespace();
        byte = peek_byte();
        if (!byte) {
            return std::unexpected(error_at_next("EOF while parsing a value"));
        }
        if (*byte == '}') {
            return std::unexpected(error_at_next("trailing comma"));
        }
    }
    if (*byte != '"') {
        return std::unexpected(error_at_next("key must be a string"));
    }
    // From now on a comma must precede the next member.
    first_.back() = false;
    ++pos_;
    OV_TRY_ASSIGN(auto key, parse_string_body());
    return std::optional<std::string>(std::move(key));
}

ParseResult<void> Reader::member_colon() {
    skip_whitespace();
    const auto byte = peek_byte();
    if (!byte) {
        return std::unexpected(error_at_next("EOF while parsing an object"));
    }
    if (*byte != ':') {
        return std::unexpected(error_at_next("expected `:`"));
    }
    ++pos_;
    return {};
}

ParseResult<void> Reader::begin_array(std::string_view expected) {
    OV_TRY_ASSIGN(auto kind, peek_kind());
    if (kind != Kind::array) {
        return std::unexpected(invalid_type(expected));
    }
    return enter();
}

// Unlike next_key, this leaves the cursor on the element's first byte, and the element read that
// follows validates it; in "[,1]" the comma is not caught here, and that read fails with expected
// value.
ParseResult<bool> Reader::next_element() {
    skip_whitespace();
    auto byte = peek_byte();
    if (!byte) {
        return std::unexpected(error_at_next("EOF while parsing a list"));
    }
    if (*byte == ']') {
        leave();
        return false;
    }
    if (!first_.back()) {
        if (*byte != ',') {
            return std::unexpected(error_at_next("expected `,` or `]`"));
        }
        ++pos_;
        skip_whitespace();
        byte = peek_byte();
        if (!byte) {
            return std::unexpected(error_at_next("EOF while parsing a value"));
        }
        if (*byte == ']') {
            return std::unexpected(error_at_next("trailing comma"));
        }
    }
    first_.back() = false;
    return true;
}

namespace {

// Forwards a failed read; a value is written only when there is a destination.
template <class T>
ParseResult<void> store(nlohmann::ordered_json* out, ParseResult<T> value) {
    OV_TRY(value);
    if (out != nullptr) {
        *out = std::move(*value);
    }
    return {};
}

}  // namespace

// Recursion stays bounded because every nested container passes through enter and its depth limit.
ParseResult<void> Reader::any_value(nlohmann::ordered_json* out) {
    OV_TRY_ASSIGN(auto kind, peek_kind());
    // Read a member or element into a fresh value handed to `add`, or only
    // validate it when nothing is built.
    auto child = [&](auto add) -> ParseResult<void> {
        // With no destination the child is only validated, and no tree is built at any depth
        // below.
        if (out == nullptr) {
            return any_value(nullptr);
        }
        nlohmann::ordered_json value;
        auto read = any_value(&value);
        // The value is added only after it has read fully; on failure the error is returned as is.
        if (read) {
            add(std::move(value));
        }
        return read;
    };
    switch (kind) {
        case Kind::null: {
            // peek_kind has seen 'n', so take_null consumes and checks the literal, failing on a
            // wrong or missing rest.
            OV_TRY(take_null());
            return store(out, ParseResult<std::nullptr_t>(nullptr));
        }
        case Kind::boolean:
            // The kind is already known, so these reads cannot give a type error, only a syntax
            // error.
            return store(out, read_bool());
        case Kind::string:
            return store(out, read_string());
        case Kind::number: {
            OV_TRY_ASSIGN(auto number, parse_number());
            return store(out, ParseResult<nlohmann::ordered_json>(number_value(number)));
        }
        case Kind::array:
            OV_TRY(enter());
            if (out != nullptr) {
                *out = nlohmann::ordered_json::array();
            }
            while (true) {
                OV_TRY_ASSIGN(auto more, next_element());
                if (!more) {
                    return {};
                }
                // `add` is called only when `out` is set, so `out` is non-null inside it.
                OV_TRY(child([&](nlohmann::ordered_json value) { out->push_back(std::move(value)); }));
            }
        case Kind::object:
            OV_TRY(enter());
            if (out != nullptr) {
                *out = nlohmann::ordered_json::object();
            }
            while (true) {
                OV_TRY_ASSIGN(auto key, next_key());
                if (!key) {
                    return {};
                }
                OV_TRY(member_colon());
                // `key` is captured by reference and read when `add` runs, after the member's
                // value has been read.
                OV_TRY(child([&](nlohmann::ordered_json value) { (*out)[*key] = std::move(value); }));
            }
    }
    return {};
}

// "-5" becomes int64 -5, "5" uint64 5, "1.5" or "1e2" a double, and "18446744073709551616", too
// big for uint64, the double 2^64; "-0" parses as int64 0.
nlohmann::ordered_json Reader::number_value(const Number& number) const {
    // The same kinds nlohmann's own parser gives: signed for negative
    // integers, unsigned for the others, double beyond both ranges.
    const char* first = number.token.data();
    const char* last = first + number.token.size();
    if (number.integral) {
        if (number.negative) {
            std::int64_t value = 0;
            if (std::from_chars(first, last, value).ec == std::errc()) {
                return value;
            }
        } else {
            std::uint64_t value = 0;
            if (std::from_chars(first, last, value).ec == std::errc()) {
                return value;
            }
        }
    }
    // Tokens reaching this line passed the double-range check in parse_number, so the fallback
    // zero is not taken for a number it returned.
    return to_double(number.token).value_or(0.0);
}

// Every byte of the skipped value is still validated, nested containers included.
ParseResult<void> Reader::skip_value() { return any_value(nullptr); }

ParseResult<nlohmann::ordered_json> Reader::read_value() {
    nlohmann::ordered_json value;
    OV_TRY(any_value(&value));
    return value;
}

// Call after the top-level value; any byte other than whitespace, such as a second value, fails at
// that byte.
ParseResult<void> Reader::finish() {
    skip_whitespace();
    if (pos_ < text_.size()) {
        return std::unexpected(error_at_next("trailing characters"));
    }
    return {};
}

}  // namespace support::json
