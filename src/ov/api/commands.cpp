#include <ov/api.hpp>
#include <ov/api/detail.hpp>
#include <ov/query.hpp>
#include <support/unicode.hpp>

namespace ov::api {

namespace {

constexpr std::string_view k_commands_path = "/api/commands";

}  // namespace

ApiResult<void> apply_command(const client::Client& client, std::string_view command,
                              std::span<const std::string> issue_ids) {
    nlohmann::ordered_json issues = nlohmann::ordered_json::array();
    for (const std::string& id : issue_ids) {
        issues.push_back({{"idReadable", id}});
    }
    nlohmann::ordered_json body;
    body["query"] = std::string(command);
    body["issues"] = std::move(issues);
    OV_TRY(client.post_ignore(k_commands_path, body));
    return {};
}

ApiResult<void> apply_command_one(const client::Client& client, std::string_view issue_id,
                                  std::string_view command) {
    const std::string id(issue_id);
    return apply_command(client, command, std::span<const std::string>(&id, 1));
}

ApiResult<void> set_issues_sprint(const client::Client& client, std::string_view board_name,
                                  std::string_view sprint_name, std::span<const std::string> issue_ids) {
    if (support::unicode::is_blank(board_name)) {
        return std::unexpected(invalid("board name is required"));
    }
    if (support::unicode::is_blank(sprint_name)) {
        return std::unexpected(invalid("sprint name is required"));
    }
    if (issue_ids.empty()) {
        return std::unexpected(invalid("at least one issue id is required"));
    }
    return apply_command(client, query::build_apply_sprint_command(board_name, sprint_name), issue_ids);
}

}  // namespace ov::api
