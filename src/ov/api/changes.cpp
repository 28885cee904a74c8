// Requests that change an issue: creation, deletion, comments, work items
// and the combined daily sync. Each is sent once; nothing here retries.

#include <fmt/format.h>

#include <ov/api.hpp>
#include <ov/api/detail.hpp>
#include <support/unicode.hpp>

namespace ov::api {

namespace {

using Json = nlohmann::ordered_json;

// The projection of the issue that creation and the top-level update answer with.
constexpr std::string_view k_changed_issue_fields =
    "?fields=idReadable,summary,customFields(name,value(login,fullName,presentation,name))";

template <class T>
ApiResult<T> from_client(client::ClientResult<T> result) {
    if constexpr (std::is_void_v<T>) {
        OV_TRY(result);
        return {};
    } else {
        OV_TRY_ASSIGN(T value, std::move(result));
        return value;
    }
}

// The trimmed `text` when it is given and not blank.
std::optional<std::string> given(const std::optional<std::string>& text) {
    if (!text || support::unicode::is_blank(*text)) {
        return std::nullopt;
    }
    return std::string(support::unicode::trim(*text));
}

Json custom_field(std::string_view name, std::string_view type, std::string_view value_key,
                  std::string value) {
    Json field;
    field["name"] = std::string(name);
    field["$type"] = std::string(type);
    field["value"] = Json{{std::string(value_key), std::move(value)}};
    return field;
}

}  // namespace

std::vector<Json> build_create_custom_fields(const CreateIssueRequest& request) {
    std::vector<Json> fields;
    if (auto type = given(request.issue_type)) {
        fields.push_back(custom_field("Type", "SingleEnumIssueCustomField", "name", std::move(*type)));
    }
    if (auto login = given(request.assignee)) {
        fields.push_back(custom_field("Assignee", "SingleUserIssueCustomField", "login", std::move(*login)));
    }
    return fields;
}

ApiResult<models::Issue> create_issue(const client::Client& client, const CreateIssueRequest& request) {
    if (support::unicode::is_blank(request.summary)) {
        return std::unexpected(invalid("summary is required"));
    }
    if (support::unicode::is_blank(request.project)) {
        return std::unexpected(invalid("project short name is required"));
    }
    OV_TRY_ASSIGN(const auto project, get_project(client, request.project));
    Json body;
    body["project"] = Json{{"id", project.id}};
    body["summary"] = request.summary;
    if (!request.description.empty()) {
        body["description"] = request.description;
    }
    if (auto fields = build_create_custom_fields(request); !fields.empty()) {
        body["customFields"] = std::move(fields);
    }
    return from_client(
        client.post_json<models::Issue>(fmt::format("/api/issues{}", k_changed_issue_fields), body));
}

std::string issue_update_path(std::string_view issue_id) {
    return detail::issue_path(issue_id, k_changed_issue_fields);
}

ApiResult<void> delete_issue(const client::Client& client, std::string_view issue_id) {
    return from_client(client.delete_ignore(detail::issue_path(issue_id, "")));
}

ApiResult<void> add_comment(const client::Client& client, std::string_view issue_id, std::string_view text) {
    Json body;
    body["text"] = std::string(text);
    return from_client(client.post_ignore(detail::issue_path(issue_id, "/comments?fields=id,text"), body));
}

ApiResult<void> add_work_item(const client::Client& client, std::string_view issue_id, std::uint32_t minutes,
                              std::string_view text) {
    if (minutes == 0) {
        return std::unexpected(invalid("minutes must be positive"));
    }
    if (text.empty()) {
        return std::unexpected(invalid("description is required"));
    }
    Json body;
    body["duration"] = Json{{"presentation", fmt::format("{}m", minutes)}};
    body["text"] = std::string(text);
    return from_client(client.post_ignore(
        detail::issue_path(issue_id,
                           "/timeTracking/workItems?fields=date,duration(minutes),author(login),text"),
        body));
}

ApiResult<void> delete_work_item(const client::Client& client, std::string_view issue_id,
                                 std::string_view work_id) {
    return from_client(client.delete_ignore(detail::issue_path(
        issue_id, fmt::format("/timeTracking/workItems/{}", client::encode_component(work_id)))));
}

std::expected<std::vector<std::string>, DailySyncFailure> daily_sync(const client::Client& client,
                                                                     std::string_view issue_id,
                                                                     const DailySyncRequest& request) {
    std::vector<std::string> actions;
    const auto stop = [&](ApiError error) {
        return std::unexpected(DailySyncFailure{std::move(actions), std::move(error)});
    };
    if (request.minutes == 0 && request.comment.empty() && request.state.empty()) {
        return stop(invalid("nothing to do: provide --minutes, --comment, or --state"));
    }
    if (request.minutes != 0) {
        const std::string& text = !request.work.empty() ? request.work : request.comment;
        if (text.empty()) {
            return stop(invalid("work log requires --work or --comment when --minutes is set"));
        }
        if (auto logged = add_work_item(client, issue_id, request.minutes, text); !logged) {
            return stop(std::move(logged).error());
        }
        actions.push_back(fmt::format("logged {} minutes", request.minutes));
    }
    if (!request.comment.empty()) {
        if (auto commented = add_comment(client, issue_id, request.comment); !commented) {
            return stop(std::move(commented).error());
        }
        actions.push_back("added comment");
    }
    if (!request.state.empty()) {
        if (auto updated = update_state(client, issue_id, request.state); !updated) {
            return stop(std::move(updated).error());
        }
        actions.push_back(fmt::format("set state to {}", request.state));
    }
    return actions;
}

}  // namespace ov::api
