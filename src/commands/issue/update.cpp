#include <commands/issue/update.hpp>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <commands/context.hpp>
#include <commands/issue_id.hpp>
#include <commands/outcome.hpp>
#include <ov/api.hpp>
#include <ov/decoding.hpp>
#include <runtime.hpp>

namespace commands::issue::update {

namespace {

struct Fragment {
    std::optional<std::string> cli::IssueUpdateArgs::*option;
    std::string_view word;
};

// The field command's fragments, in the order they are sent.
constexpr Fragment k_fragments[] = {
    {&cli::IssueUpdateArgs::state, "state"},
    {&cli::IssueUpdateArgs::priority, "priority"},
    {&cli::IssueUpdateArgs::issue_type, "type"},
    {&cli::IssueUpdateArgs::assignee, "for"},
};

bool any_option(const cli::IssueUpdateArgs& args) {
    return args.summary || args.description || args.state || args.priority || args.issue_type ||
           args.assignee;
}

// What the top-level update changes: "summary", "description", both, or
// the empty text when it is not sent.
std::string_view top_level_change(const cli::IssueUpdateArgs& args) {
    if (args.summary && args.description) {
        return "summary and description";
    }
    if (args.summary) {
        return "summary";
    }
    return args.description ? "description" : "";
}

}  // namespace

std::string build_field_command(const cli::IssueUpdateArgs& args) {
    std::string command;
    for (const Fragment& fragment : k_fragments) {
        const auto& value = args.*fragment.option;
        if (!value || value->empty()) {
            continue;
        }
        if (!command.empty()) {
            command.push_back(' ');
        }
        command += fmt::format("{} {}", fragment.word, *value);
    }
    return command;
}

support::Status run(cli::IssueUpdateArgs args, const ::config::Config& config) {
    OV_TRY_ASSIGN(const auto client, client_from_cfg(config));
    OV_TRY(require_issue_id(args.issue_id));
    if (!any_option(args)) {
        return std::unexpected(
            support::make_error("no fields to update: pass --summary, --description, --state, --priority, "
                                "--type, or --assignee"));
    }
    const std::string command = build_field_command(args);
    const std::string& id = args.issue_id;
    if (runtime::is_dry_run()) {
        outcome::print_dry_run(fmt::format("update {}", id));
        if (args.summary) {
            outcome::print_line(fmt::format("  - POST /api/issues/{} with new summary", id));
        }
        if (args.description) {
            outcome::print_line(fmt::format("  - POST /api/issues/{} with new description", id));
        }
        if (!command.empty()) {
            outcome::print_line(fmt::format("  - POST /api/commands with `{}`", command));
        }
        return {};
    }
    if (args.summary || args.description) {
        nlohmann::ordered_json body = nlohmann::ordered_json::object();
        if (args.summary) {
            body["summary"] = *args.summary;
        }
        if (args.description) {
            body["description"] = *args.description;
        }
        OV_TRY(
            support::with_context(client.post_json<ov::models::Issue>(ov::api::issue_update_path(id), body),
                                  "update top-level fields"));
    }
    if (!command.empty()) {
        auto applied = support::with_context(ov::api::apply_command_one(client, id, command),
                                             fmt::format("apply command `{}`", command));
        if (!applied) {
            // The top-level update stays made: the error must not read as if nothing changed.
            if (const std::string_view made = top_level_change(args); !made.empty()) {
                return std::unexpected(support::context(
                    std::move(applied).error(),
                    fmt::format("partial update of {}: {} updated, field command not applied", id, made)));
            }
            return applied;
        }
    }
    nlohmann::ordered_json result = nlohmann::ordered_json::object();
    result["id"] = id;
    result["command"] = command;
    result["summary_updated"] = args.summary.has_value();
    result["description_updated"] = args.description.has_value();
    outcome::print(args.json, result, fmt::format("Updated {}.", id));
    return {};
}

}  // namespace commands::issue::update
