#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <commands/list.hpp>
#include <ov/api.hpp>
#include <ov/issue_models.hpp>
#include <ov/query.hpp>
#include <span>
#include <support/log.hpp>
#include <support/output.hpp>
#include <support/output_json.hpp>
#include <support/unicode.hpp>

namespace commands::list {

namespace {

// Keys of the flattened issue that belong to the issue itself; a custom
// field of one of these names would hide the issue's own value.
constexpr std::array<std::string_view, 4> k_reserved_keys = {"summary", "sprints", "customFields",
                                                             "idReadable"};

constexpr std::string_view k_not_available = "N/A";
constexpr std::string_view k_unassigned = "unassigned";

std::optional<std::string_view> view_of(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    return std::string_view(*text);
}

// The display text of the first field named like one of `names` (the
// first name that any field has decides), or `fallback` when there is none
// or its text is empty.
std::string field_cell(const ov::models::ListedIssue& issue, std::span<const std::string_view> names,
                       std::string_view fallback) {
    for (const std::string_view name : names) {
        if (const auto display = issue.display_of(name)) {
            return std::string(display->empty() ? fallback : *display);
        }
    }
    return std::string(fallback);
}

std::string field_cell(const ov::models::ListedIssue& issue, std::string_view name) {
    return field_cell(issue, std::span<const std::string_view>(&name, 1), k_not_available);
}

std::string sprint_cell(const ov::models::ListedIssue& issue) {
    if (issue.sprint_count() == 0) {
        return std::string(k_not_available);
    }
    return issue.sprint_names(", ");
}

bool is_reserved_key(std::string_view name) {
    return std::find(k_reserved_keys.begin(), k_reserved_keys.end(), name) != k_reserved_keys.end();
}

// The query of `ov list`: a non-blank `--query` trimmed, else the filters.
support::Result<std::string> choose_query(const cli::ListArgs& args, const ::config::Config& config) {
    if (args.query) {
        const std::string_view trimmed = support::unicode::trim(*args.query);
        if (!trimmed.empty()) {
            return std::string(trimmed);
        }
    }
    std::optional<std::string_view> board;
    if (!config.board_name.empty()) {
        board = config.board_name;
    }
    return ov::query::build_query(view_of(args.sprint), view_of(args.assignee), view_of(args.issue_type),
                                  board, args.include_resolved);
}

support::Result<std::vector<ov::models::ListedIssue>> fetch(const ov::client::Client& client,
                                                            const cli::ListArgs& args,
                                                            std::string_view query) {
    // Only the raw custom fields of `--json --custom-fields` need the values.
    const auto values =
        args.json && args.custom_fields ? ov::api::FieldValues::keep : ov::api::FieldValues::drop;
    // Without --top every page is read, from --skip on: the tracker's own
    // default page would silently cut the result short.
    if (!args.top) {
        return support::with_context(ov::api::fetch_listed_issues_all(client, query, ov::api::k_page_size,
                                                                      args.skip.value_or(0), values),
                                     "fetch issues");
    }
    return support::with_context(
        ov::api::fetch_listed_issues_page(client, query, args.top, args.skip, values), "fetch issues page");
}

}  // namespace

support::Status run(const cli::ListArgs& args, const ::config::Config& config) {
    OV_TRY_ASSIGN(const auto client, client_from_cfg(config));
    OV_TRY_ASSIGN(const std::string query, choose_query(args, config));
    support::log::debug(k_log_target, "issue query", {{"query", query}});

    OV_TRY_ASSIGN(auto issues, fetch(client, args, query));
    apply_grouping(issues, args.group_by);

    if (!args.json) {
        render_issues_table(std::move(issues));
        return {};
    }
    support::output::print_json_array(issues.size(), [&](support::json::Writer& writer, std::size_t index) {
        write_flattened_issue(writer, issues[index], args.custom_fields);
    });
    return {};
}

std::string_view project_prefix(std::string_view id) {
    const std::size_t dash = id.rfind('-');
    return dash == std::string_view::npos ? id : id.substr(0, dash);
}

std::uint64_t issue_number(std::string_view id) {
    const std::size_t dash = id.rfind('-');
    if (dash == std::string_view::npos) {
        return 0;
    }
    std::string_view digits = id.substr(dash + 1);
    if (digits.starts_with('+')) {
        digits.remove_prefix(1);
    }
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return 0;
    }
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return 0;
    }
    return number;
}

void apply_grouping(std::vector<ov::models::ListedIssue>& issues, cli::ListGroupBy group_by) {
    if (group_by == cli::ListGroupBy::none) {
        return;
    }
    // string_view compares like memcmp: byte values, so 'Z' sorts before 'a'.
    std::stable_sort(issues.begin(), issues.end(),
                     [](const ov::models::ListedIssue& a, const ov::models::ListedIssue& b) {
                         const std::string_view id_a = a.idReadable();
                         const std::string_view id_b = b.idReadable();
                         const std::string_view prefix_a = project_prefix(id_a);
                         const std::string_view prefix_b = project_prefix(id_b);
                         if (prefix_a != prefix_b) {
                             return prefix_a < prefix_b;
                         }
                         return issue_number(id_a) < issue_number(id_b);
                     });
}

support::table::Table issues_table(std::vector<ov::models::ListedIssue> issues) {
    static constexpr std::array<std::string_view, 2> k_assignee_names = {"Assignee", "Assignee(s)"};
    support::table::Table table{
        {"#", "ID", "Type", "Status", "Estimation", "Spent Time", "Sprint", "Assignee", "Title"}, {}};
    table.rows.reserve(issues.size());
    std::size_t number = 0;
    for (ov::models::ListedIssue& issue : issues) {
        table.rows.push_back({
            std::to_string(++number),
            std::string(issue.idReadable()),
            field_cell(issue, "Type"),
            field_cell(issue, "State"),
            field_cell(issue, "Estimation"),
            field_cell(issue, "Spent time"),
            sprint_cell(issue),
            field_cell(issue, k_assignee_names, k_unassigned),
            std::string(issue.summary()),
        });
        // The row holds all that is printed of the issue: its space can go
        // to the rows that follow.
        issue = {};
    }
    return table;
}

std::string count_line(std::size_t count) { return fmt::format("{} issue{}", count, count == 1 ? "" : "s"); }

void render_issues_table(std::vector<ov::models::ListedIssue> issues) {
    const std::size_t count = issues.size();
    support::output::print_table(issues_table(std::move(issues)));
    support::output::println(count_line(count));
}

void write_flattened_issue(support::json::Writer& writer, const ov::models::ListedIssue& issue,
                           bool include_custom_fields) {
    writer.begin_object();
    writer.key("idReadable");
    writer.string(issue.idReadable());
    writer.key("summary");
    writer.string(issue.summary());
    const std::vector<ov::models::ListedField> fields = issue.fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string_view name = fields[i].name;
        const auto same_name = [&](const ov::models::ListedField& other) { return other.name == name; };
        // A repeated name keeps its first place and takes its last value.
        if (name.empty() || is_reserved_key(name) ||
            std::any_of(fields.begin(), fields.begin() + i, same_name)) {
            continue;
        }
        const auto last = std::find_if(fields.rbegin(), fields.rend(), same_name);
        writer.key(name);
        writer.string(last->display);
    }
    writer.key("sprints");
    support::json::write(writer, issue.sprints());
    if (include_custom_fields) {
        writer.key("customFields");
        support::json::write(writer, ov::models::to_issue(issue).customFields);
    }
    writer.end_object();
}

}  // namespace commands::list
