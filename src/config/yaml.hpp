#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <support/error.hpp>

// The small YAML dialect of the configuration files: a top-level mapping from
// text keys to text values.
namespace config::yaml {

enum class ScalarStyle { plain, single_quoted, double_quoted };

// How `text` is written as a value: plain when a plain scalar reads back as
// the same text (also for YAML 1.1 readers, so no value turns into a number,
// boolean, null or date), single-quoted when it would not, double-quoted when
// single quotes cannot hold it (line breaks and other control characters).
ScalarStyle scalar_style(std::string_view text);

// `text` written in the style `scalar_style` chooses.
std::string format_scalar(std::string_view text);

struct Entry {
    std::string_view key;
    std::string_view value;
};

// A block mapping, one "key: value" line per entry, in order. Fails when a
// value is not valid UTF-8, which no YAML file can hold.
support::Result<std::string> write_mapping(std::span<const Entry> entries);

// Read `text` as a document whose top level is a mapping, taking the values
// of `keys` as text (whatever YAML would read them as). Other keys are skipped
// with their values; a repeated known key, a non-scalar value of a known key
// and a document that is not a mapping are errors naming the reader's
// position; `shape` ("struct Config") is the expected shape named in the
// error for a document of the wrong kind. An empty document gives every key
// absent. The result holds one entry per key, in the order of `keys`.
support::Result<std::vector<std::optional<std::string>>> read_mapping(std::string_view text,
                                                                      std::span<const std::string_view> keys,
                                                                      std::string_view shape);

}  // namespace config::yaml
