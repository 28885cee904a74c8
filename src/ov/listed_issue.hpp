#pragma once

// An issue as `list` and `search` hold it while the pages of a search come
// in: only what those commands print. A search of thousands of issues is
// held whole before it is sorted and printed, and a full Issue keeps every
// custom-field value as an untyped tree, several hundred bytes a field; here
// a field is its name and display text, and its value's compact JSON text
// only when it was kept. All texts of an issue share one allocation.

#include <cstddef>
#include <memory>
#include <optional>
#include <ov/models.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov::models {

// Whether the listed issues of a search keep their custom-field values
// (for writing them out whole) or only their display texts.
enum class FieldValues { keep, drop };

// One custom field of a listed issue.
struct ListedField {
    std::string_view name;
    // How the value is shown (ov::output::custom_field_value_presentation).
    std::string_view display;
    // The value's compact JSON text, which is never empty; absent when the
    // value was not kept.
    std::optional<std::string_view> value;
};

// Built once and never changed: the views its accessors return stay valid
// as long as the issue they came from, or the one it was moved into, lives.
class ListedIssue {
  public:
    // No texts, no fields, no sprints.
    ListedIssue() = default;
    // The texts are copied.
    ListedIssue(std::string_view idReadable, std::string_view summary, std::string_view description,
                std::span<const ListedField> fields, std::span<const Sprint> sprints);

    std::string_view idReadable() const;
    std::string_view summary() const;
    std::string_view description() const;

    // The custom fields in the tracker's order; `index` < field_count().
    std::size_t field_count() const;
    ListedField field(std::size_t index) const;
    std::vector<ListedField> fields() const;
    // The display text of the first custom field named exactly `name`.
    std::optional<std::string_view> display_of(std::string_view name) const;

    std::size_t sprint_count() const;
    std::vector<Sprint> sprints() const;
    // Names of the sprints, in their order, joined with `separator`; empty
    // when there are none.
    std::string sprint_names(std::string_view separator) const;

  private:
    std::string_view text(std::size_t index) const;
    Sprint sprint(std::size_t index) const;

    // The counts, the end of every text, the sprints' numbers and flags,
    // then the texts (listed_issue.cpp); null for the empty issue.
    std::unique_ptr<char[]> data_{};
};

// `issue` with its sprints replaced by `sprints`.
ListedIssue with_sprints(const ListedIssue& issue, std::span<const Sprint> sprints);

// The issue back in full; a value not kept comes back as JSON null.
Issue to_issue(const ListedIssue& issue);

}  // namespace ov::models
