#pragma once

#include <span>
#include <string>
#include <string_view>

#include <support/error.hpp>

// The check every command makes of the issue ids it is given, before it
// sends anything: an empty id would turn "/api/issues/{id}" into the
// tracker's issue list (or, for a POST, into issue creation).
namespace commands {

// What an id stands for in the message of `require_issue_id`.
enum class IssueRole { issue, link_target };

// Succeed when `id` holds more than White_Space, else "issue id must not be
// empty or blank" (for a link target: "link target issue id ...").
support::Status require_issue_id(std::string_view id, IssueRole role = IssueRole::issue);

// `require_issue_id` for each of `ids`, stopping at the first that fails.
support::Status require_issue_ids(std::span<const std::string> ids);

}  // namespace commands
