#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <commands/list.hpp>
#include <ov/api.hpp>
#include <ov/output.hpp>
#include <ov/query.hpp>
#include <span>
#include <support/log.hpp>
#include <support/output.hpp>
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

// The display text of the first field named like one of `names`, or
// `fallback` when there is none or its text is empty.
std::string field_cell(const ov::models::Issue& issue, std::span<const std::string_view> names,
                       std::string_view fallback) {
    std::string text = ov::output::custom_field_presentation(issue.customFields, names);
    if (text.empty()) {
        return std::string(fallback);
    }
    return text;
}

std::string field_cell(const ov::models::Issue& issue, std::string_view name) {
    return field_cell(issue, std::span<const std::string_view>(&name, 1), k_not_available);
}

std::string sprint_cell(const ov::models::Issue& issue) {
    if (issue.sprints.empty()) {
        return std::string(k_not_available);
    }
    std::string names;
    std::string_view separator;
    for (const ov::models::Sprint& sprint : issue.sprints) {
        names += separator;
        names += sprint.name;
        separator = ", ";
    }
    return names;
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

support::Result<std::vector<ov::models::Issue>> fetch(const ov::client::Client& client,
                                                      const cli::ListArgs& args, std::string_view query) {
    if (!args.top && !args.skip) {
        return support::with_context(ov::api::fetch_issues_all(client, query, k_page_size), "fetch issues");
    }
    return support::with_context(ov::api::fetch_issues_page(client, query, args.top, args.skip),
                                 "fetch issues page");
}

}  // namespace

support::Status run(const cli::ListArgs& args, std::optional<std::filesystem::path> config_path,
                    std::optional<std::string> instance) {
    OV_TRY_ASSIGN(const auto active, ::config::Config::load_active(config_path, instance));
    return list(args, active.config);
}

support::Status list(const cli::ListArgs& args, const ::config::Config& config) {
    OV_TRY_ASSIGN(const auto client, client_from_cfg(config));
    OV_TRY_ASSIGN(const std::string query, choose_query(args, config));
    support::log::debug(k_log_target, "issue query", {{"query", query}});

    OV_TRY_ASSIGN(auto issues, fetch(client, args, query));
    apply_grouping(issues, args.group_by);

    if (!args.json) {
        render_issues_table(issues);
        return {};
    }
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (auto& flat : flatten_issues_for_json(issues, args.custom_fields)) {
        array.push_back(std::move(flat));
    }
    support::output::print_json(array);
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

void apply_grouping(std::vector<ov::models::Issue>& issues, cli::ListGroupBy group_by) {
    if (group_by == cli::ListGroupBy::none) {
        return;
    }
    // string_view compares like memcmp: byte values, so 'Z' sorts before 'a'.
    std::stable_sort(issues.begin(), issues.end(),
                     [](const ov::models::Issue& a, const ov::models::Issue& b) {
                         const std::string_view prefix_a = project_prefix(a.idReadable);
                         const std::string_view prefix_b = project_prefix(b.idReadable);
                         if (prefix_a != prefix_b) {
                             return prefix_a < prefix_b;
                         }
                         return issue_number(a.idReadable) < issue_number(b.idReadable);
                     });
}

support::table::Table issues_table(const std::vector<ov::models::Issue>& issues) {
    static constexpr std::array<std::string_view, 2> k_assignee_names = {"Assignee", "Assignee(s)"};
    support::table::Table table{
        {"#", "ID", "Type", "Status", "Estimation", "Spent Time", "Sprint", "Assignee", "Title"}, {}};
    table.rows.reserve(issues.size());
    std::size_t number = 0;
    for (const ov::models::Issue& issue : issues) {
        table.rows.push_back({
            std::to_string(++number),
            issue.idReadable,
            field_cell(issue, "Type"),
            field_cell(issue, "State"),
            field_cell(issue, "Estimation"),
            field_cell(issue, "Spent time"),
            sprint_cell(issue),
            field_cell(issue, k_assignee_names, k_unassigned),
            issue.summary,
        });
    }
    return table;
}

std::string count_line(std::size_t count) { return fmt::format("{} issue{}", count, count == 1 ? "" : "s"); }

void render_issues_table(const std::vector<ov::models::Issue>& issues) {
    support::output::print_table(issues_table(issues));
    support::output::println(count_line(issues.size()));
}

std::vector<nlohmann::ordered_json> flatten_issues_for_json(const std::vector<ov::models::Issue>& issues,
                                                            bool include_custom_fields) {
    std::vector<nlohmann::ordered_json> flattened;
    flattened.reserve(issues.size());
    for (const ov::models::Issue& issue : issues) {
        nlohmann::ordered_json flat = nlohmann::ordered_json::object();
        flat["idReadable"] = issue.idReadable;
        flat["summary"] = issue.summary;
        for (const ov::models::CustomField& field : issue.customFields) {
            if (field.name.empty() || std::find(k_reserved_keys.begin(), k_reserved_keys.end(), field.name) !=
                                          k_reserved_keys.end()) {
                continue;
            }
            // An existing key keeps its place and takes the later value.
            flat[field.name] = ov::output::custom_field_value_presentation(field);
        }
        nlohmann::ordered_json sprints = nlohmann::ordered_json::array();
        for (const ov::models::Sprint& sprint : issue.sprints) {
            sprints.push_back(ov::models::to_json_value(sprint));
        }
        flat["sprints"] = std::move(sprints);
        if (include_custom_fields) {
            nlohmann::ordered_json fields = nlohmann::ordered_json::array();
            for (const ov::models::CustomField& field : issue.customFields) {
                fields.push_back(ov::models::to_json_value(field));
            }
            flat["customFields"] = std::move(fields);
        }
        flattened.push_back(std::move(flat));
    }
    return flattened;
}

}  // namespace commands::list
