#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <support/json/writer.hpp>
#include <support/unicode.hpp>

namespace support::json {

void append_quoted(std::string& out, std::string_view text) {
    // Ill-formed UTF-8 is written as U+FFFD, so the output stays valid.
    std::string repaired;
    if (!unicode::is_valid_utf8(text)) {
        repaired = unicode::lossy(text);
        text = repaired;
    }
    out += '"';
    for (const char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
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
                if (c < 0x20) {
                    out += fmt::format("\\u{:04x}", c);
                } else {
                    out += byte;
                }
        }
    }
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
