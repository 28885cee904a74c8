#include <config/yaml.hpp>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <istream>
#include <map>
#include <streambuf>

#include <support/json/error.hpp>
#include <support/secret.hpp>
#include <support/unicode.hpp>

namespace config::yaml {
namespace {

// ---- writing ----

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Characters a double-quoted scalar must escape, and that therefore cannot
// stand in a plain or single-quoted one.
bool needs_escape(char32_t c) {
    return (c < 0x20 && c != '\t') || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
           c == 0xFEFF;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A left-to-right cursor over a text, for matching the fixed forms below in
// one pass without backtracking (every form is decided by the next
// character, so taking greedily gives the same answer as a full match).
class Scanner {
  public:
    explicit Scanner(std::string_view text) : text_(text) {}

    bool at_end() const { return at_ == text_.size(); }
    bool take_if(auto&& accepts) {
        if (at_end() || !accepts(text_[at_])) {
            return false;
        }
        ++at_;
        return true;
    }
    bool take(char c) {
        return take_if([c](char next) { return next == c; });
    }
    bool take_one_of(std::string_view set) {
        return take_if([set](char next) { return set.find(next) != std::string_view::npos; });
    }
    std::size_t take_while(auto&& accepts) {
        std::size_t count = 0;
        while (take_if(accepts)) {
            ++count;
        }
        return count;
    }
    std::size_t take_all_of(std::string_view set) {
        return take_while([set](char next) { return set.find(next) != std::string_view::npos; });
    }
    bool take_digits(std::size_t least, std::size_t most) {
        std::size_t count = 0;
        while (count < most && take_if(is_digit)) {
            ++count;
        }
        return count >= least;
    }
    std::string_view rest() const { return text_.substr(at_); }
    std::size_t position() const { return at_; }
    void rewind(std::size_t position) { at_ = position; }

    // One or more ":" followed by a base-60 digit pair ("5", "05", "59").
    bool take_base60_groups() {
        std::size_t groups = 0;
        while (take(':')) {
            const std::string_view next = rest();
            if (next.size() >= 2 && next[0] >= '0' && next[0] <= '5' && is_digit(next[1])) {
                at_ += 2;
            } else if (!take_if(is_digit)) {
                return false;
            }
            ++groups;
        }
        return groups > 0;
    }
    // A digit, then digits and underscores.
    bool take_integer_digits() {
        if (!take_if(is_digit)) {
            return false;
        }
        take_all_of("0123456789_");
        return true;
    }
    // [eE][-+]?[0-9]+
    bool take_exponent() { return take_one_of("eE") && (take_one_of("-+"), take_digits(1, SIZE_MAX)); }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
};

constexpr std::string_view k_digits = "0123456789";

// Unsigned integers: binary, octal (with or without "o"), decimal,
// hexadecimal and sexagesimal ("1:20").
bool is_integer(std::string_view text) {
    const auto whole = [text](auto&& form) {
        Scanner scan(text);
        return form(scan) && scan.at_end();
    };
    return whole([](Scanner& s) { return s.take('0') && s.take_one_of("bB") && s.take_all_of("01_") > 0; }) ||
           whole([](Scanner& s) {
               return s.take('0') && (s.take_one_of("oO"), s.take_all_of("01234567_") > 0);
           }) ||
           text == "0" || whole([](Scanner& s) {
               return s.take_one_of("123456789") && (s.take_all_of("0123456789_"), true);
           }) ||
           whole([](Scanner& s) {
               return s.take('0') && s.take_one_of("xX") && s.take_all_of("0123456789abcdefABCDEF_") > 0;
           }) ||
           whole([](Scanner& s) {
               return s.take_one_of("123456789") && (s.take_all_of("0123456789_"), s.take_base60_groups());
           });
}

// Unsigned floats: "1.5", ".5", "1.", "1e3", sexagesimal "1:20.5", and
// infinity.
bool is_float(std::string_view text) {
    const auto whole = [text](auto&& form) {
        Scanner scan(text);
        return form(scan) && scan.at_end();
    };
    return whole([](Scanner& s) {
               if (s.rest().empty() || s.rest().front() != '.') {
                   s.take_integer_digits();
               }
               if (!s.take('.')) {
                   return false;
               }
               s.take_all_of("0123456789._");
               return s.at_end() || s.take_exponent();
           }) ||
           whole([](Scanner& s) { return s.take_integer_digits() && s.take_exponent(); }) ||
           whole([](Scanner& s) {
               return s.take_integer_digits() && s.take_base60_groups() && s.take('.') &&
                      (s.take_all_of("0123456789_"), true);
           }) ||
           text == ".inf" || text == ".Inf" || text == ".INF";
}

// "2024-01-05", optionally with a time of day and a zone.
bool is_date(std::string_view text) {
    Scanner s(text);
    if (!(s.take_digits(4, 4) && s.take('-') && s.take_digits(1, 2) && s.take('-') && s.take_digits(1, 2))) {
        return false;
    }
    if (s.at_end()) {
        return true;
    }
    if (!(s.take_one_of("Tt") || s.take_all_of(" \t") > 0)) {
        return false;
    }
    if (!(s.take_digits(1, 2) && s.take(':') && s.take_digits(2, 2) && s.take(':') && s.take_digits(2, 2))) {
        return false;
    }
    if (s.take('.')) {
        s.take_all_of(k_digits);
    }
    const std::size_t before_zone = s.position();
    s.take_all_of(" \t");
    if (s.take('Z')) {
        return s.at_end();
    }
    if (s.take_one_of("-+")) {
        if (!s.take_digits(1, 2)) {
            return false;
        }
        if (s.take(':') && !s.take_digits(2, 2)) {
            return false;
        }
        return s.at_end();
    }
    s.rewind(before_zone);
    return s.at_end();
}

// Texts that a YAML 1.1 or 1.2 reader resolves to something other than a
// string when written plain: nulls, booleans, integers, floats, dates, and
// the merge and value keys. A scanner rather than a regular expression, whose
// matching would recurse once per character of a long value.
bool resolves_to_non_string(std::string_view text) {
    static constexpr std::array<std::string_view, 31> k_words = {
        "~",  "null", "Null", "NULL", "y",    "Y",    "yes",   "Yes",   "YES",   "n",  "N",
        "no", "No",   "NO",   "true", "True", "TRUE", "false", "False", "FALSE", "on", "On",
        "ON", "off",  "Off",  "OFF",  ".nan", ".NaN", ".NAN",  "<<",    "="};
    if (std::find(k_words.begin(), k_words.end(), text) != k_words.end()) {
        return true;
    }
    if (is_date(text)) {
        return true;
    }
    std::string_view number = text;
    if (number.starts_with('-') || number.starts_with('+')) {
        number.remove_prefix(1);
    }
    return is_integer(number) || is_float(number);
}

// Whether `text` (non-empty, free of escapes) reads back unchanged as a plain
// scalar in a block mapping value.
bool plain_allowed(std::string_view text) {
    constexpr std::string_view k_indicators = ",[]{}#&*!|>'\"%@`";
    const char first = text.front();
    if (k_indicators.find(first) != std::string_view::npos) {
        return false;
    }
    // "-", "?" and ":" start a plain scalar only when a non-blank follows.
    if ((first == '-' || first == '?' || first == ':') && (text.size() == 1 || is_blank(text[1]))) {
        return false;
    }
    if (is_blank(first) || is_blank(text.back()) || text.back() == ':') {
        return false;
    }
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        // ": " would start a mapping value, " #" a comment.
        if ((text[i] == ':' && is_blank(text[i + 1])) || (is_blank(text[i]) && text[i + 1] == '#')) {
            return false;
        }
    }
    return true;
}

bool has_escapes(std::string_view text) {
    while (!text.empty()) {
        const auto decoded = support::unicode::decode_first(text);
        if (decoded.valid && needs_escape(decoded.code_point)) {
            return true;
        }
        text.remove_prefix(decoded.length);
    }
    return false;
}

std::string single_quoted(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        out += c;
        if (c == '\'') {
            out += '\'';
        }
    }
    out += '\'';
    return out;
}

std::string double_quoted(std::string_view text) {
    std::string out = "\"";
    while (!text.empty()) {
        const auto decoded = support::unicode::decode_first(text);
        const char32_t c = decoded.code_point;
        if (!decoded.valid || !needs_escape(c)) {
            if (c == '"' || c == '\\') {
                out += '\\';
            }
            out.append(text.substr(0, decoded.length));
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == 0x2028) {
            out += "\\L";
        } else if (c == 0x2029) {
            out += "\\P";
        } else if (c <= 0xFF) {
            out += fmt::format("\\x{:02X}", static_cast<unsigned>(c));
        } else {
            out += fmt::format("\\u{:04X}", static_cast<unsigned>(c));
        }
        text.remove_prefix(decoded.length);
    }
    out += '"';
    return out;
}

// ---- reading ----

enum class Kind {
    document_start,
    document_end,
    null,
    alias,
    scalar,
    sequence_start,
    sequence_end,
    map_start,
    map_end
};

struct Event {
    Kind kind;
    YAML::Mark mark;
    YAML::anchor_t anchor = YAML::NullAnchor;  // for an alias: the anchor it refers to
    std::string value;
};

// Records the parser's events; the library's parser reports through this
// interface only.
class Recorder final : public YAML::EventHandler {
  public:
    std::vector<Event> events;

    void OnDocumentStart(const YAML::Mark& mark) override { add(Kind::document_start, mark); }
    void OnDocumentEnd() override { add(Kind::document_end); }
    void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override { add(Kind::null, mark, anchor); }
    void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override { add(Kind::alias, mark, anchor); }
    void OnScalar(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                  const std::string& value) override {
        add(Kind::scalar, mark, anchor, value);
    }
    void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                         YAML::EmitterStyle::value) override {
        add(Kind::sequence_start, mark, anchor);
    }
    void OnSequenceEnd() override { add(Kind::sequence_end); }
    void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                    YAML::EmitterStyle::value) override {
        add(Kind::map_start, mark, anchor);
    }
    void OnMapEnd() override { add(Kind::map_end); }

  private:
    void add(Kind kind, const YAML::Mark& mark = YAML::Mark::null_mark(),
             YAML::anchor_t anchor = YAML::NullAnchor, std::string value = {}) {
        events.push_back(Event{kind, mark, anchor, std::move(value)});
    }
};

// An input stream over text it does not copy.
class ViewBuffer final : public std::streambuf {
  public:
    explicit ViewBuffer(std::string_view text) {
        char* begin = const_cast<char*>(text.data());
        setg(begin, begin, begin + text.size());
    }
};

std::string at_position(std::string message, const YAML::Mark& mark) {
    if (mark.is_null()) {
        return message;
    }
    return fmt::format("{} at line {} column {}", message, mark.line + 1, mark.column + 1);
}

support::Error error_at(std::string message, const YAML::Mark& mark) {
    return support::make_error(at_position(std::move(message), mark));
}

// `text` without the anchor and tag properties written before a node.
std::string_view after_properties(std::string_view text) {
    while (text.starts_with('&') || text.starts_with('!')) {
        const std::size_t end = text.find_first_of(" \t\r\n");
        text.remove_prefix(end == std::string_view::npos ? text.size() : end);
        const std::size_t start = text.find_first_not_of(" \t\r\n");
        text.remove_prefix(start == std::string_view::npos ? text.size() : start);
    }
    return text;
}

// Whether the quoted scalar at the start of `text` has its closing quote.
// The parser accepts a quoted scalar that runs to the end of the input once
// it spans a line break, which would read a damaged file as a wrong value.
bool quote_closed(std::string_view text) {
    const char quote = text.front();
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (quote == '"' && text[i] == '\\') {
            ++i;
        } else if (text[i] == quote) {
            if (quote == '\'' && i + 1 < text.size() && text[i + 1] == '\'') {
                ++i;
            } else {
                return true;
            }
        }
    }
    return false;
}

// The text of a null node as written. The parser reports a plain "~" or
// "null" like an absent value, so the spelling is taken from the source at
// the node's position; a node with nothing written there is empty text.
std::string null_text(std::string_view source, const YAML::Mark& mark) {
    if (mark.pos < 0 || static_cast<std::size_t>(mark.pos) >= source.size()) {
        return {};
    }
    const std::string_view rest = after_properties(source.substr(static_cast<std::size_t>(mark.pos)));
    for (const std::string_view spelling : {"null", "Null", "NULL", "~"}) {
        if (!rest.starts_with(spelling)) {
            continue;
        }
        std::string_view after = rest.substr(spelling.size());
        if (!after.empty() && std::string_view(" \t\r\n,]}").find(after.front()) == std::string_view::npos) {
            return {};
        }
        const std::size_t next = after.find_first_not_of(" \t");
        if (next != std::string_view::npos && after[next] == ':') {
            // The spelling is the key of the next entry, not this node.
            return {};
        }
        return std::string(spelling);
    }
    return {};
}

// A node named as the JSON reader names values, for the same error texts.
std::string describe(Kind kind, const std::optional<std::string>& text) {
    switch (kind) {
        case Kind::map_start:
            return "map";
        case Kind::sequence_start:
            return "sequence";
        case Kind::scalar:
            return support::json::describe_string(text.value_or(""));
        default:
            return "null";
    }
}

// Walks the recorded events of one document.
class Reader {
  public:
    Reader(const std::vector<Event>& events, std::string_view source) : events_(events), source_(source) {}

    // The text of the scalar node starting at `index`, or nullopt when the
    // node is a mapping or sequence (or an alias of one).
    std::optional<std::string> scalar_text(std::size_t index) const {
        const Event& event = events_[index];
        switch (event.kind) {
            case Kind::scalar:
                return event.value;
            case Kind::null:
                return null_text(source_, event.mark);
            case Kind::alias: {
                const auto found = anchors_.find(event.anchor);
                return found == anchors_.end() ? std::nullopt : found->second.text;
            }
            default:
                return std::nullopt;
        }
    }

    // The kind of the node starting at `index`, looking through an alias.
    Kind kind(std::size_t index) const {
        const Event& event = events_[index];
        if (event.kind != Kind::alias) {
            return event.kind;
        }
        const auto found = anchors_.find(event.anchor);
        return found == anchors_.end() ? Kind::null : found->second.kind;
    }

    // "invalid type: map, expected {expected}" for the node at `index`.
    support::Error wrong_shape(std::size_t index, std::string_view expected) const {
        return error_at(
            support::json::invalid_type_message(describe(kind(index), scalar_text(index)), expected),
            events_[index].mark);
    }

    // The index just past the node starting at `index`, remembering the
    // anchors defined inside it.
    std::size_t skip(std::size_t index) {
        std::size_t depth = 0;
        do {
            const Event& event = events_[index];
            if (event.anchor != YAML::NullAnchor && event.kind != Kind::alias) {
                anchors_[event.anchor] = Anchored{event.kind, scalar_text(index)};
            }
            if (event.kind == Kind::map_start || event.kind == Kind::sequence_start) {
                ++depth;
            } else if (event.kind == Kind::map_end || event.kind == Kind::sequence_end) {
                --depth;
            }
            ++index;
        } while (depth > 0 && index < events_.size());
        return index;
    }

  private:
    struct Anchored {
        Kind kind;
        std::optional<std::string> text;
    };

    const std::vector<Event>& events_;
    std::string_view source_;
    std::map<YAML::anchor_t, Anchored> anchors_;
};

// YAML allows tab, line feed and carriage return among the C0 controls only.
std::optional<support::Error> check_characters(std::string_view text) {
    int line = 1;
    int column = 1;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7F) {
            return support::make_error(
                fmt::format("control characters are not allowed at line {} column {}", line, column));
        }
        if (c == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return std::nullopt;
}

void wipe_events(std::vector<Event>& events) {
    for (Event& event : events) {
        support::wipe(event.value);
    }
}

support::Result<std::vector<Event>> parse_events(std::string_view text) {
    ViewBuffer buffer(text);
    std::istream in(&buffer);
    Recorder recorder;
    std::optional<support::Error> failure;
    try {
        // Two documents are enough to refuse the file; reading on would
        // record without end for inputs the parser turns into an endless
        // stream of empty documents (a stray top-level ",").
        YAML::Parser parser(in);
        for (int documents = 0; documents < 2 && parser.HandleNextDocument(recorder); ++documents) {
        }
    } catch (const YAML::Exception& error) {
        failure = error_at(error.msg, error.mark);
    } catch (const std::exception& error) {
        failure = support::make_error(error.what());
    }
    for (const Event& event : recorder.events) {
        if (failure || event.kind != Kind::scalar || event.mark.pos < 0) {
            continue;
        }
        const std::string_view start =
            after_properties(text.substr(static_cast<std::size_t>(event.mark.pos)));
        if ((start.starts_with('\'') || start.starts_with('"')) && !quote_closed(start)) {
            failure = error_at("unterminated quoted scalar", event.mark);
        }
    }
    if (failure) {
        wipe_events(recorder.events);
        return std::unexpected(std::move(*failure));
    }
    return std::move(recorder.events);
}

support::Result<std::vector<std::optional<std::string>>> read_events(const std::vector<Event>& events,
                                                                     std::string_view source,
                                                                     std::span<const std::string_view> keys,
                                                                     std::string_view shape) {
    std::vector<std::optional<std::string>> values(keys.size());
    std::size_t documents = 0;
    for (const Event& event : events) {
        if (event.kind == Kind::document_start && ++documents > 1) {
            return std::unexpected(error_at("more than one YAML document", event.mark));
        }
    }
    if (documents == 0) {
        return values;
    }
    Reader reader(events, source);
    const std::size_t root = 1;
    const Event& top = events[root];
    if (top.kind == Kind::null && null_text(source, top.mark).empty()) {
        return values;
    }
    if (top.kind != Kind::map_start) {
        return std::unexpected(reader.wrong_shape(root, shape));
    }
    std::size_t index = root + 1;
    while (events[index].kind != Kind::map_end) {
        const std::size_t key_index = index;
        const std::optional<std::string> key = reader.scalar_text(key_index);
        index = reader.skip(key_index);
        std::size_t slot = keys.size();
        if (key) {
            for (std::size_t i = 0; i < keys.size(); ++i) {
                if (keys[i] == *key) {
                    slot = i;
                }
            }
        }
        const std::size_t value_index = index;
        if (slot == keys.size()) {
            index = reader.skip(value_index);
            continue;
        }
        if (values[slot]) {
            return std::unexpected(
                error_at(support::json::duplicate_field_message(keys[slot]), events[key_index].mark));
        }
        values[slot] = reader.scalar_text(value_index);
        if (!values[slot]) {
            return std::unexpected(reader.wrong_shape(value_index, "a string"));
        }
        index = reader.skip(value_index);
    }
    return values;
}

}  // namespace

ScalarStyle scalar_style(std::string_view text) {
    if (has_escapes(text)) {
        return ScalarStyle::double_quoted;
    }
    if (text.empty() || resolves_to_non_string(text) || !plain_allowed(text)) {
        return ScalarStyle::single_quoted;
    }
    return ScalarStyle::plain;
}

std::string format_scalar(std::string_view text) {
    switch (scalar_style(text)) {
        case ScalarStyle::plain:
            return std::string(text);
        case ScalarStyle::single_quoted:
            return single_quoted(text);
        case ScalarStyle::double_quoted:
            break;
    }
    return double_quoted(text);
}

support::Result<std::string> write_mapping(std::span<const Entry> entries) {
    std::string out;
    for (const Entry& entry : entries) {
        if (!support::unicode::is_valid_utf8(entry.value)) {
            return std::unexpected(
                support::make_error(fmt::format("the value of `{}` is not valid UTF-8", entry.key)));
        }
        out += entry.key;
        out += ": ";
        out += format_scalar(entry.value);
        out += '\n';
    }
    return out;
}

support::Result<std::vector<std::optional<std::string>>> read_mapping(std::string_view text,
                                                                      std::span<const std::string_view> keys,
                                                                      std::string_view shape) {
    // The parser would take a byte-order mark as content for its positions.
    constexpr std::string_view k_bom = "\xEF\xBB\xBF";
    if (text.starts_with(k_bom)) {
        text.remove_prefix(k_bom.size());
    }
    if (auto error = check_characters(text)) {
        return std::unexpected(std::move(*error));
    }
    OV_TRY_ASSIGN(auto events, parse_events(text));
    auto values = read_events(events, text, keys, shape);
    wipe_events(events);
    return values;
}

}  // namespace config::yaml
