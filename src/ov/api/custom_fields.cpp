// Setting one custom field of an issue. The tracker wants the field's
// issue-level type with the value, and that type differs between projects,
// so an update is sent with the usual type first and, after a 400 only,
// once more with the type the project's field settings name.

#include <fmt/format.h>

#include <ov/api.hpp>
#include <ov/api/detail.hpp>

namespace ov::api {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view k_project_suffix = "ProjectCustomField";
constexpr std::string_view k_issue_suffix = "IssueCustomField";

// {"customFields": [{"name": field_name, "$type": type, "value": value}]}
Json field_body(std::string_view field_name, std::string_view type, Json value) {
    Json field;
    field["name"] = std::string(field_name);
    field["$type"] = std::string(type);
    field["value"] = std::move(value);
    Json body;
    body["customFields"] = Json::array({std::move(field)});
    return body;
}

// The string member `key` of `value`, when `value` is an object holding one.
const std::string* string_member(const Json& value, std::string_view key) {
    if (!value.is_object()) {
        return nullptr;
    }
    auto found = value.find(key);
    if (found == value.end() || !found->is_string()) {
        return nullptr;
    }
    return &found->get_ref<const std::string&>();
}

bool names_field(const Json& setting, std::string_view field_name) {
    if (!setting.is_object()) {
        return false;
    }
    auto field = setting.find("field");
    if (field == setting.end()) {
        return false;
    }
    const std::string* name = string_member(*field, "name");
    return name != nullptr && *name == field_name;
}

bool is_status_400(const client::ClientError& error) {
    const auto* status = std::get_if<client::ClientError::Status>(&error.variant);
    return status != nullptr && status->status == 400;
}

}  // namespace

std::optional<std::string> project_short_from_issue_id(std::string_view issue_id) {
    const auto dash = issue_id.rfind('-');
    if (dash == std::string_view::npos || dash == 0) {
        return std::nullopt;
    }
    return std::string(issue_id.substr(0, dash));
}

std::optional<std::string> discover_issue_field_type(const client::Client& client, std::string_view issue_id,
                                                     std::string_view field_name) {
    const auto short_name = project_short_from_issue_id(issue_id);
    if (!short_name) {
        return std::nullopt;
    }
    const auto project = get_project(client, *short_name);
    if (!project) {
        return std::nullopt;
    }
    const auto settings = detail::get_all_pages<Json>(
        client, fmt::format("/api/admin/projects/{}/customFields?fields=$type,field(name)",
                            client::encode_component(project->id)));
    if (!settings) {
        return std::nullopt;
    }
    for (const Json& setting : *settings) {
        if (!names_field(setting, field_name)) {
            continue;
        }
        // The first entry of that name decides, whatever its type.
        const std::string* type = string_member(setting, "$type");
        if (type == nullptr || !type->ends_with(k_project_suffix)) {
            return std::nullopt;
        }
        return type->substr(0, type->size() - k_project_suffix.size()) + std::string(k_issue_suffix);
    }
    return std::nullopt;
}

ApiResult<void> post_with_type_retry(const client::Client& client, std::string_view path,
                                     std::string_view issue_id, std::string_view field_name,
                                     std::string_view default_type, const FieldBodyBuilder& build_body) {
    auto first = client.post_ignore(path, build_body(default_type));
    if (first) {
        return {};
    }
    if (!is_status_400(first.error())) {
        return std::unexpected(ApiError(std::move(first).error()));
    }
    const auto found = discover_issue_field_type(client, issue_id, field_name);
    if (!found || *found == default_type) {
        return std::unexpected(ApiError(std::move(first).error()));
    }
    OV_TRY(client.post_ignore(path, build_body(*found)));
    return {};
}

ApiResult<void> update_state(const client::Client& client, std::string_view issue_id,
                             std::string_view state) {
    constexpr std::string_view k_field = "State";
    return post_with_type_retry(
        client, detail::issue_path(issue_id, "?fields=idReadable,customFields(name,value(name))"), issue_id,
        k_field, "StateIssueCustomField", [&](std::string_view type) {
            return field_body(k_field, type, Json{{"name", std::string(state)}});
        });
}

ApiResult<void> update_estimation(const client::Client& client, std::string_view issue_id,
                                  std::uint32_t minutes) {
    constexpr std::string_view k_field = "Estimation";
    return post_with_type_retry(
        client, detail::issue_path(issue_id, "?fields=idReadable,customFields(name,value(presentation))"),
        issue_id, k_field, "PeriodIssueCustomField", [&](std::string_view type) {
            Json value;
            value["presentation"] = fmt::format("{}m", minutes);
            value["$type"] = "PeriodValue";
            return field_body(k_field, type, std::move(value));
        });
}

}  // namespace ov::api
