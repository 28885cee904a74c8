#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace support::json {

// A streaming writer of the house pretty layout: two-space indent, one
// member or element a line, `"key": value`, "," at line ends, "[]" and
// "{}" for empty containers. Strings escape only '"', '\\' and control
// characters (C0, DEL and C1, as "\u007f"); invalid UTF-8 is written as U+FFFD.
class Writer {
  public:
    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    // The key of the next member of the open object.
    void key(std::string_view name);

    void string(std::string_view text);
    void integer(std::int64_t number);
    void boolean(bool value);
    void null();
    // An untyped value, numbers printed as nlohmann prints them.
    void value(const nlohmann::ordered_json& value);

    // The text written so far.
    const std::string& text() const { return out_; }
    // Hand over the text written so far; writing goes on where it stopped,
    // so a long document can be printed in pieces as it is written.
    std::string take() { return std::exchange(out_, {}); }

  private:
    void before_value();
    void open(char bracket);
    void close(char bracket);
    void newline_indent();

    std::string out_;
    // One entry per open container: whether it has a member yet.
    std::vector<bool> open_;
    bool after_key_ = false;
};

// Append `text` as a JSON string literal (quotes included) to `out`.
void append_quoted(std::string& out, std::string_view text);

// `value` in the house pretty layout, without a trailing newline.
std::string pretty(const nlohmann::ordered_json& value);

// `value` on one line without spaces (request bodies, display of untyped
// values); invalid UTF-8 is written as U+FFFD rather than thrown.
std::string compact(const nlohmann::ordered_json& value);

}  // namespace support::json
