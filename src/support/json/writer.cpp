#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>

#include <support/json/writer.hpp>
#include <support/unicode.hpp>

namespace support::json {

namespace {

// What a byte of valid UTF-8 needs inside a JSON string literal.
enum class ByteClass : unsigned char {
    raw,      // copied as it is
    escaped,  // a one-byte character written as an escape
    c1_lead,  // 0xC2, the lead byte of U+0080..U+00BF, of which U+0080..U+009F are escaped
};

// Every control character is escaped, DEL and the C1 controls included, as
// every text output escapes them; the JSON value stays the same.
constexpr std::array<ByteClass, 256> k_byte_classes = [] {
    std::array<ByteClass, 256> classes{};
    for (std::size_t c = 0; c < 0x20; ++c) {
        classes[c] = ByteClass::escaped;
    }
    classes['"'] = ByteClass::escaped;
    classes['\\'] = ByteClass::escaped;
    classes[0x7f] = ByteClass::escaped;
    classes[0xc2] = ByteClass::c1_lead;
    return classes;
}();

void append_unicode_escape(std::string& out, unsigned code) {
    static constexpr char k_hex[] = "0123456789abcdef";
    const char escape[] = {'\\', 'u', '0', '0', k_hex[(code >> 4) & 0xf], k_hex[code & 0xf]};
    out.append(escape, sizeof escape);
}

void append_escape(std::string& out, unsigned char c) {
    switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            append_unicode_escape(out, c);
    }
}

}  // namespace

void append_quoted(std::string& out, std::string_view text) {
    // Ill-formed UTF-8 is written as U+FFFD, so the output stays valid.
    std::string repaired;
    if (!unicode::is_valid_utf8(text)) {
        repaired = unicode::lossy(text);
        text = repaired;
    }
    out.reserve(out.size() + text.size() + 2);
    out += '"';
    // Runs of bytes that need no escape are copied whole: this is the inner
    // loop of every JSON document, `list --json` of thousands of issues included.
    const char* run = text.data();
    const char* const end = text.data() + text.size();
    for (const char* at = run; at != end;) {
        const auto c = static_cast<unsigned char>(*at);
        switch (k_byte_classes[c]) {
            case ByteClass::raw:
                ++at;
                continue;
            case ByteClass::c1_lead: {
                // Valid UTF-8: a continuation byte follows.
                const auto next = static_cast<unsigned char>(at[1]);
                if (next >= 0xa0) {
                    at += 2;
                    continue;
                }
                out.append(run, at);
                append_unicode_escape(out, next);
                at += 2;
                break;
            }
            case ByteClass::escaped:
                out.append(run, at);
                append_escape(out, c);
                ++at;
                break;
        }
        run = at;
    }
    out.append(run, end);
    out += '"';
}

void Writer::newline_indent() {
    out_ += '\n';
    out_.append(2 * open_.size(), ' ');
}

void Writer::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (open_.empty()) {
        return;
    }
    if (open_.back()) {
        out_ += ',';
    }
    open_.back() = true;
    newline_indent();
}

void Writer::key(std::string_view name) {
    if (open_.back()) {
        out_ += ',';
    }
    open_.back() = true;
    newline_indent();
    append_quoted(out_, name);
    out_ += ": ";
    after_key_ = true;
}

void Writer::open(char bracket) {
    before_value();
    out_ += bracket;
    open_.push_back(false);
}

void Writer::close(char bracket) {
    const bool had_members = open_.back();
    open_.pop_back();
    if (had_members) {
        newline_indent();
    }
    out_ += bracket;
}

void Writer::begin_object() { open('{'); }
void Writer::end_object() { close('}'); }
void Writer::begin_array() { open('['); }
void Writer::end_array() { close(']'); }

void Writer::string(std::string_view text) {
    before_value();
    append_quoted(out_, text);
}

void Writer::integer(std::int64_t number) {
    before_value();
    fmt::format_to(std::back_inserter(out_), "{}", number);
}

void Writer::boolean(bool value) {
    before_value();
    out_ += value ? "true" : "false";
}

void Writer::null() {
    before_value();
    out_ += "null";
}

void Writer::value(const nlohmann::ordered_json& value) {
    using Type = nlohmann::ordered_json::value_t;
    switch (value.type()) {
        case Type::object:
            begin_object();
            for (const auto& [name, member] : value.items()) {
                key(name);
                this->value(member);
            }
            end_object();
            return;
        case Type::array:
            begin_array();
            for (const auto& element : value) {
                this->value(element);
            }
            end_array();
            return;
        case Type::string:
            string(value.get_ref<const std::string&>());
            return;
        case Type::boolean:
            boolean(value.get<bool>());
            return;
        case Type::number_integer:
            integer(value.get<std::int64_t>());
            return;
        case Type::number_unsigned:
            before_value();
            fmt::format_to(std::back_inserter(out_), "{}", value.get<std::uint64_t>());
            return;
        case Type::number_float:
            // nlohmann's own shortest round-trip form ("1.0", "1e+20", null for
            // non-finite values); a number never throws when dumped.
            before_value();
            out_ += value.dump();
            return;
        case Type::null:
        case Type::binary:
        case Type::discarded:
            // Binary values never come from JSON text; they are written as null.
            null();
            return;
    }
}

std::string pretty(const nlohmann::ordered_json& value) {
    Writer writer;
    writer.value(value);
    return writer.take();
}

std::string compact(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace support::json
