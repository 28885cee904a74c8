#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <ov/api.hpp>
#include <ov/api/detail.hpp>

namespace ov::api {

namespace {

constexpr std::string_view k_project_fields =
    "id,shortName,name,description,archived,leader(id,login,fullName,email,banned)";
constexpr std::string_view k_project_field_settings_fields =
    "field(name),bundle(values(name,description,isResolved))";

using Json = nlohmann::ordered_json;

// The member `key` of `value`, or null when `value` is no object or lacks it.
const Json* member(const Json& value, std::string_view key) {
    if (!value.is_object()) {
        return nullptr;
    }
    auto found = value.find(key);
    return found == value.end() ? nullptr : &*found;
}

// The values array of the first State field in the project's field
// settings; elements of another shape are passed over.
const Json* state_values(const std::vector<Json>& settings) {
    for (const Json& setting : settings) {
        const Json* field = member(setting, "field");
        const Json* name = field ? member(*field, "name") : nullptr;
        if (!name || !name->is_string() || name->get_ref<const std::string&>() != "State") {
            continue;
        }
        const Json* bundle = member(setting, "bundle");
        const Json* values = bundle ? member(*bundle, "values") : nullptr;
        if (values && values->is_array()) {
            return values;
        }
    }
    return nullptr;
}

}  // namespace

ApiResult<std::vector<models::Project>> list_projects(const client::Client& client) {
    return detail::get_all_pages<models::Project>(
        client, fmt::format("/api/admin/projects?fields={}", k_project_fields));
}

ApiResult<models::Project> get_project(const client::Client& client, std::string_view short_name) {
    OV_TRY_ASSIGN(auto projects, list_projects(client));
    for (models::Project& project : projects) {
        if (project.shortName == short_name) {
            return std::move(project);
        }
    }
    return std::unexpected(invalid(fmt::format("project '{}' not found", short_name)));
}

ApiResult<std::vector<models::BundleValue>> list_project_states(const client::Client& client,
                                                                std::string_view short_name) {
    OV_TRY_ASSIGN(const auto project, get_project(client, short_name));
    OV_TRY_ASSIGN(
        const auto settings,
        detail::get_all_pages<Json>(
            client, fmt::format("/api/admin/projects/{}/customFields?fields={}",
                                client::encode_component(project.id), k_project_field_settings_fields)));
    std::vector<models::BundleValue> states;
    const Json* values = state_values(settings);
    if (!values) {
        return states;
    }
    for (const Json& item : *values) {
        auto state = models::BundleValue::deserialize(item);
        if (!state) {
            return std::unexpected(invalid(fmt::format("decode state value: {}", state.error().to_string())));
        }
        states.push_back(std::move(*state));
    }
    return states;
}

}  // namespace ov::api
