// Fixtures and generated seeds.

#include <fake_tracker/fake_tracker.hpp>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fake {

namespace {

const Json* find_project(const Json& seed, std::string_view short_name) {
    if (!seed.contains("projects")) {
        return nullptr;
    }
    for (const auto& project : seed["projects"]) {
        if (project.value("shortName", "") == short_name) {
            return &project;
        }
    }
    return nullptr;
}

// The values of the project's field `name`, or nothing when it has no such field.
std::optional<std::vector<std::string>> field_values(const Json& project, std::string_view name) {
    for (const auto& field : project.value("fields", Json::array())) {
        if (field.value("name", "") == name) {
            std::vector<std::string> values;
            for (const auto& value : field.value("values", Json::array())) {
                values.push_back(value.value("name", ""));
            }
            return values;
        }
    }
    return std::nullopt;
}

std::string default_assignee(const Json& seed) {
    if (auto tokens = seed.find("tokens"); tokens != seed.end() && tokens->contains(std::string(k_token))) {
        return (*tokens)[std::string(k_token)].get<std::string>();
    }
    if (seed.contains("users") && !seed["users"].empty()) {
        return seed["users"][0].value("login", "");
    }
    return {};
}

Json standard_fields() {
    return Json::parse(R"([
        {"name": "Priority", "$type": "EnumProjectCustomField",
         "values": [{"name": "Critical"}, {"name": "Major"}, {"name": "Normal"}, {"name": "Minor"}]},
        {"name": "Type", "$type": "EnumProjectCustomField",
         "values": [{"name": "Bug"}, {"name": "Feature"}, {"name": "Task"}]},
        {"name": "State", "$type": "StateProjectCustomField",
         "values": [{"name": "Open"}, {"name": "In Progress"}, {"name": "Fixed", "isResolved": true}]},
        {"name": "Assignee", "$type": "UserProjectCustomField"},
        {"name": "Estimation", "$type": "PeriodProjectCustomField"},
        {"name": "Spent time", "$type": "PeriodProjectCustomField"}
    ])");
}

}  // namespace

Json fixture(std::string_view name) {
    // Found beside this source file, so tests need no working-directory convention.
    auto path = std::filesystem::path(__FILE__).parent_path() / "fixtures" / (std::string(name) + ".json");
    std::ifstream in(path);
    if (!in) {
        throw std::invalid_argument("fake tracker: cannot read fixture " + path.string());
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        return Json::parse(text.str());
    } catch (const Json::exception& error) {
        throw std::invalid_argument("fake tracker: fixture " + path.string() + ": " + error.what());
    }
}

Json minimal_seed() {
    Json seed;
    seed["users"] = Json::array({{{"id", "1-1"},
                                  {"login", std::string(k_login)},
                                  {"fullName", "Alice Archer"},
                                  {"email", "alice@example.com"}}});
    seed["tokens"] = {{std::string(k_token), std::string(k_login)}};
    seed["projects"] = Json::array({{{"id", "0-1"},
                                     {"shortName", "GEN"},
                                     {"name", "Generated"},
                                     {"leader", std::string(k_login)},
                                     {"fields", standard_fields()}}});
    seed["boards"] = Json::parse(R"([{
        "id": "108-1", "name": "GEN Board", "projects": ["GEN"],
        "sprints": [
            {"id": "109-1", "name": "GEN 1", "start": "today-17d", "finish": "today-3d"},
            {"id": "109-2", "name": "GEN 2", "start": "today-3d", "finish": "today+11d", "isCurrent": true},
            {"id": "109-3", "name": "GEN 3", "start": "today+11d", "finish": "today+25d"}
        ]}])");
    seed["issues"] = Json::array();
    return seed;
}

void add_generated_issues(Json& seed, std::size_t count, const GenerateOptions& options) {
    const auto* project = find_project(seed, options.project);
    if (project == nullptr) {
        throw std::invalid_argument("fake tracker: no project " + options.project + " in the seed");
    }
    const auto priorities = field_values(*project, "Priority");
    const auto types = field_values(*project, "Type");
    const bool has_state = field_values(*project, "State").has_value();
    const bool has_assignee = field_values(*project, "Assignee").has_value();
    const bool has_estimation = field_values(*project, "Estimation").has_value();
    const auto assignee = options.assignee.empty() ? default_assignee(seed) : options.assignee;

    if (!seed.contains("issues")) {
        seed["issues"] = Json::array();
    }
    std::int64_t highest = 0;
    const auto prefix = options.project + "-";
    for (const auto& issue : seed["issues"]) {
        auto id = issue.value("idReadable", "");
        if (id.starts_with(prefix)) {
            highest = std::max<std::int64_t>(highest, std::stoll(id.substr(prefix.size())));
        }
    }
    static const std::vector<std::string_view> k_subjects = {
        "Crash when saving a draft",        "Slow search on large projects",
        "Export to CSV drops the last row", "Add keyboard shortcut for comments",
        "Update the onboarding guide",      "Flaky upload test",
        "Dark mode colours too faint",      "Timeout talking to the mail server"};
    for (std::size_t i = 0; i < count; ++i) {
        const auto n = highest + static_cast<std::int64_t>(i) + 1;
        Json fields = Json::object();
        if (has_state) {
            fields["State"] = options.state;
        }
        if (has_assignee && !assignee.empty()) {
            fields["Assignee"] = assignee;
        }
        if (priorities && !priorities->empty()) {
            fields["Priority"] = (*priorities)[static_cast<std::size_t>(n) % priorities->size()];
        }
        if (types && !types->empty()) {
            fields["Type"] = (*types)[static_cast<std::size_t>(n) % types->size()];
        }
        if (has_estimation) {
            fields["Estimation"] = (n % 5 + 1) * 60;
        }
        Json issue = {{"idReadable", prefix + std::to_string(n)},
                      {"summary", std::string(k_subjects[static_cast<std::size_t>(n) % k_subjects.size()]) +
                                      " (" + std::to_string(n) + ")"},
                      {"created", "now-" + std::to_string(count - i) + "m"},
                      {"fields", std::move(fields)}};
        if (!assignee.empty()) {
            issue["reporter"] = assignee;
        }
        if (options.sprint) {
            issue["sprints"] = Json::array({*options.sprint});
        }
        seed["issues"].push_back(std::move(issue));
    }
}

Json generated_seed(std::size_t count) {
    auto seed = minimal_seed();
    add_generated_issues(seed, count);
    return seed;
}

}  // namespace fake
