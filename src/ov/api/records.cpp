#include <ov/api/records.hpp>
#include <support/json/record.hpp>

namespace ov::api {
namespace {

using support::json::field;
using support::json::record;
using enum support::json::Rule;

// clang-format off
constexpr auto k_assigned_issue = record<AssignedIssue>("AssignedIssue",
    field("idReadable", &AssignedIssue::idReadable, required),
    field("summary", &AssignedIssue::summary));

constexpr auto k_work_item_date_only = record<WorkItemDateOnly>("WorkItemDateOnly",
    field("id", &WorkItemDateOnly::id),
    field("date", &WorkItemDateOnly::date));
// clang-format on

}  // namespace

support::json::ParseResult<AssignedIssue> AssignedIssue::deserialize(support::json::Reader& reader) {
    return support::json::read_record(reader, k_assigned_issue);
}

support::json::ParseResult<WorkItemDateOnly> WorkItemDateOnly::deserialize(support::json::Reader& reader) {
    return support::json::read_record(reader, k_work_item_date_only);
}

}  // namespace ov::api
