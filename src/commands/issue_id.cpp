#include <commands/issue_id.hpp>

#include <fmt/format.h>

#include <support/unicode.hpp>

namespace commands {

namespace {

std::string_view role_name(IdRole role) {
    switch (role) {
        case IdRole::issue:
            return "issue id";
        case IdRole::link_target:
            return "link target issue id";
        case IdRole::work_item:
            return "work item id";
        case IdRole::attachment:
            return "attachment id";
        case IdRole::login:
            return "login";
        case IdRole::project:
            return "project short name";
    }
    return "id";
}

}  // namespace

support::Status require_id(std::string_view id, IdRole role) {
    if (!support::unicode::is_blank(id)) {
        return {};
    }
    return std::unexpected(
        support::make_error(fmt::format("{} must not be empty or blank", role_name(role))));
}

support::Status require_issue_id(std::string_view id) { return require_id(id, IdRole::issue); }

support::Status require_issue_ids(std::span<const std::string> ids) {
    for (const std::string& id : ids) {
        OV_TRY(require_issue_id(id));
    }
    return {};
}

}  // namespace commands
