#include <commands/issue_id.hpp>

#include <fmt/format.h>

#include <support/unicode.hpp>

namespace commands {

support::Status require_issue_id(std::string_view id, IssueRole role) {
    if (!support::unicode::trim(id).empty()) {
        return {};
    }
    const std::string_view what = role == IssueRole::link_target ? "link target issue id" : "issue id";
    return std::unexpected(support::make_error(fmt::format("{} must not be empty or blank", what)));
}

support::Status require_issue_ids(std::span<const std::string> ids) {
    for (const std::string& id : ids) {
        OV_TRY(require_issue_id(id));
    }
    return {};
}

}  // namespace commands
