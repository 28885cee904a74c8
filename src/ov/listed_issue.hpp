#pragma once

// An issue as `list` and `search` hold it while the pages of a search come
// in: only what those commands print, packed into one string. A search of
// thousands of issues is held whole before it is sorted and printed, and a
// full Issue keeps every custom-field value as an untyped tree, several
// hundred bytes a field; here a field is its name and display text, and its
// value's compact JSON text only while someone still wants it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ov/models.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace ov::models {

// One custom field of a listed issue.
struct ListedField {
    std::string_view name;
    // ov::output::custom_field_value_presentation of the value.
    std::string_view display;
    // The value's compact JSON text; empty once the values were dropped.
    std::string_view value;
};

struct ListedIssue {
    // The texts one after the other, each after its length: idReadable,
    // summary, description; the custom fields (name, display, value); the
    // sprints (id, name, flags, start, finish).
    std::string packed{};

    // Read as an Issue (the same rules and failures) and packed.
    static ParseResult<ListedIssue> deserialize(Reader& reader);
    bool operator==(const ListedIssue&) const = default;

    std::string_view idReadable() const;
    std::string_view summary() const;
    std::string_view description() const;
    // The custom fields in the tracker's order.
    std::vector<ListedField> fields() const;
    // The display text of the first custom field named exactly `name`.
    std::optional<std::string_view> display_of(std::string_view name) const;
    std::vector<Sprint> sprints() const;
    // Names of the sprints, in their order, joined with `separator`; empty
    // when there are none.
    std::string sprint_names(std::string_view separator) const;
    std::size_t sprint_count() const;
};

// `issue` packed, with its custom-field values.
ListedIssue listed_issue(const Issue& issue);

// The issue back in full; a dropped value comes back as JSON null.
Issue to_issue(const ListedIssue& issue);

// Replace the sprints of `issue`.
void set_sprints(ListedIssue& issue, const std::vector<Sprint>& sprints);

// Forget the custom-field values, keeping names and display texts.
void drop_values(ListedIssue& issue);

}  // namespace ov::models
