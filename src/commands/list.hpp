#pragma once

#include <cli/cli.hpp>
#include <commands/context.hpp>
#include <config/config.hpp>
#include <cstdint>
#include <ov/listed_issue.hpp>
#include <string>
#include <string_view>
#include <support/error.hpp>
#include <support/json/writer.hpp>
#include <support/table.hpp>
#include <vector>

// `ov list`: the issues matching a search, as a table or JSON.
namespace commands::list {

// The log target of the events emitted here.
inline constexpr std::string_view k_log_target = "ov::commands::list";

// Fetch the issues `args` ask for from the tracker of `config` and print them.
support::Status run(const cli::ListArgs& args, const ::config::Config& config);

// The tracker client, built only when url and token are both set.
using ::commands::client_from_cfg;

// The project part of an issue id: the text before its last '-', or the
// whole id when it has none.
std::string_view project_prefix(std::string_view id);

// The number part of an issue id: the digits after its last '-' (a leading
// '+' allowed), or 0 when there is no '-', nothing or anything but digits
// after it, or the number does not fit 64 bits.
std::uint64_t issue_number(std::string_view id);

// Order `issues` in place: by project prefix (bytes) and then issue number,
// keeping the tracker's order for equal keys; `none` leaves them as they are.
void apply_grouping(std::vector<ov::models::ListedIssue>& issues, cli::ListGroupBy group_by);

// The issue table, one row per issue in the given order; each issue is
// emptied once its row is made.
support::table::Table issues_table(std::vector<ov::models::ListedIssue> issues);

// "{n} issue" or "{n} issues".
std::string count_line(std::size_t count);

// Print the issue table and the count line.
void render_issues_table(std::vector<ov::models::ListedIssue> issues);

// Write `issue` flattened, as one JSON object: "idReadable", "summary", one
// display text per custom field (empty and reserved names skipped, a
// repeated name keeps its first place and its last value), "sprints", and
// with `include_custom_fields` the raw "customFields" (whose values the
// issue must have kept).
void write_flattened_issue(support::json::Writer& writer, const ov::models::ListedIssue& issue,
                           bool include_custom_fields);

}  // namespace commands::list
