#include <commands/issue/inspect.hpp>

#include <array>
#include <chrono>
#include <span>

#include <fmt/format.h>

#include <commands/context.hpp>
#include <commands/issue_id.hpp>
#include <commands/render.hpp>
#include <ov/api.hpp>
#include <ov/duration.hpp>
#include <ov/issue_models.hpp>
#include <ov/output.hpp>
#include <support/output.hpp>

namespace commands::issue::inspect {

namespace {

constexpr std::size_t k_recent = 5;
constexpr std::size_t k_text_width = 180;

struct FieldLine {
    std::string_view label;
    std::array<std::string_view, 2> names;  // tried in order; an empty name is no name
};

constexpr std::array<FieldLine, 6> k_field_lines{{
    {"Type", {"Type", ""}},
    {"State", {"State", ""}},
    {"Priority", {"Priority", ""}},
    {"Assignee", {"Assignee", "Assignee(s)"}},
    {"Estimation", {"Estimation", ""}},
    {"Spent time", {"Spent time", ""}},
}};

std::string field_line(std::string_view label, std::string_view value) {
    return fmt::format("  {:<12} {}\n", fmt::format("{}:", label), value.empty() ? "N/A" : value);
}

// The lines of `text` split at "\n" (a "\r" before it belongs to the break);
// a break at the very end starts no further line.
std::vector<std::string_view> text_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            lines.push_back(text);
            break;
        }
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The name a link's issues are listed under.
std::string_view link_label(const ov::models::IssueLinkType& type) {
    for (const std::string& label :
         {std::cref(type.localizedName), std::cref(type.name), std::cref(type.targetToSource)}) {
        if (!label.empty()) {
            return label;
        }
    }
    return "linked";
}

}  // namespace

support::Status run(cli::IssueInspectArgs args, const ::config::Config& config) {
    OV_TRY_ASSIGN(const auto client, client_from_cfg(config));
    OV_TRY(require_issue_id(args.issue_id));
    OV_TRY_ASSIGN(const auto inspect,
                  support::with_context(ov::api::inspect_issue(client, args.issue_id), "inspect issue"));
    if (args.json) {
        print_records_json(inspect);
        return {};
    }
    render(inspect);
    return {};
}

void print_field(std::string_view label, std::string_view value) {
    support::output::print(field_line(label, value));
}

void render(const ov::models::IssueInspect& inspect) {
    const ov::models::Issue& issue = inspect.issue;
    std::string out = fmt::format("{}: {}\n", issue.idReadable, issue.summary);

    out += "\nDescription:\n";
    const auto description = text_lines(issue.description);
    if (issue.description.empty()) {
        out += "  (none)\n";
    }
    for (std::string_view line : description) {
        out += fmt::format("  {}\n", line);
    }

    out += "\nFields:\n";
    for (const FieldLine& field : k_field_lines) {
        const std::size_t count = field.names[1].empty() ? 1 : 2;
        out += field_line(field.label, ov::output::custom_field_presentation(
                                           issue.customFields, std::span(field.names.data(), count)));
    }

    out += "\nSprints:\n";
    if (inspect.sprints.empty()) {
        out += "  (none)\n";
    }
    for (const ov::models::Sprint& sprint : inspect.sprints) {
        out += fmt::format("  - {}{}\n", sprint.name, sprint.isCurrent ? " [current]" : "");
    }

    out += "\nRecent comments:\n";
    if (inspect.comments.empty()) {
        out += "  (none)\n";
    }
    for (const ov::models::IssueComment& comment : ov::output::tail(inspect.comments, k_recent)) {
        out += fmt::format("  - {} {}: {}\n", ov::output::format_millis(comment.created),
                           ov::output::author_name(comment.author),
                           ov::output::compact_text(comment.text, k_text_width));
    }

    out += "\nRecent work items:\n";
    if (inspect.workItems.empty()) {
        out += "  (none)\n";
    }
    for (const ov::models::WorkItem& item : ov::output::tail(inspect.workItems, k_recent)) {
        out += fmt::format("  - {} {} {}: {}\n", ov::output::format_millis(item.date),
                           ov::output::work_duration(item.duration), ov::output::author_name(item.author),
                           ov::output::compact_text(item.text, k_text_width));
    }

    out += "\nLinks:\n";
    bool any_link = false;
    for (const ov::models::IssueLink& link : inspect.links) {
        for (const ov::models::Issue& other : link.issues) {
            out += fmt::format("  - {}: {} {}\n", link_label(link.linkType), other.idReadable, other.summary);
            any_link = true;
        }
    }
    if (!any_link) {
        out += "  (none)\n";
    }

    if (!inspect.warnings.empty()) {
        out += "\nWarnings:\n";
        for (const std::string& warning : inspect.warnings) {
            out += fmt::format("  - {}\n", warning);
        }
    }
    support::output::print(out);
}

}  // namespace commands::issue::inspect
