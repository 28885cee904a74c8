#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <ov/listed_issue.hpp>
#include <ov/models.hpp>

namespace ov::output {

// Shown for a time that is missing (0), negative or past the year 9999.
inline constexpr std::string_view k_unknown_date = "unknown-date";

// Shown by `author_name` when an author has neither a full name nor a login.
inline constexpr std::string_view k_unknown_author = "unknown";

// Return `millis` since the Unix epoch as "YYYY-MM-DD HH:MM" in UTC (seconds
// dropped), or `k_unknown_date` outside 1 ms .. the end of 9999-12-31.
std::string format_millis(std::int64_t millis);

// Return `text` with every run of White_Space collapsed to one space and the
// ends trimmed, shortened to at most `max` bytes: to whole characters and
// "..." when `max` >= 4, else to the first `max` characters.
std::string compact_text(std::string_view text, std::size_t max);

// Return the author's full name, else the login, else `k_unknown_author`.
std::string author_name(const ov::models::Author& author);

// Return a work item's duration as shown: the tracker's presentation when
// it has one, else the minutes (`duration::from_minutes`) in the form of
// `duration::humanize_duration` when there is at least one, else the empty text.
std::string work_duration(const ov::models::WorkDuration& duration);

// Return the display text of the first field named exactly like one of
// `names`, trying the names in order; the empty text when none matches.
std::string custom_field_presentation(std::span<const ov::models::CustomField> fields,
                                      std::span<const std::string_view> names);

// Return the display text of a custom field's value: people's full names,
// else an object's presentation or name, else the string itself, else the
// value's compact JSON text (the empty text for null).
std::string custom_field_value_presentation(const ov::models::CustomField& field);

// Return `issue` as `list` and `search` hold it: each field with its
// display text (`custom_field_value_presentation`), and its compact JSON
// text only when `values` is keep.
ov::models::ListedIssue listed_issue(const ov::models::Issue& issue, ov::models::FieldValues values);

// Return copies of the last `n` items of `items` in their order (all of them
// when there are `n` or fewer).
template <class T>
std::vector<T> tail(const std::vector<T>& items, std::size_t n) {
    const std::size_t keep = items.size() < n ? items.size() : n;
    return std::vector<T>(items.end() - static_cast<std::ptrdiff_t>(keep), items.end());
}

}  // namespace ov::output
