#pragma once

#include <span>
#include <string>
#include <string_view>

#include <support/error.hpp>

// The check every command makes of the ids it is given, before it sends
// anything (and before a dry run says what it would do): an empty id would
// turn "/api/issues/{id}" into the tracker's issue list (or, for a POST, into
// issue creation), and "…/workItems/{id}", "…/attachments/{id}" or
// "/api/users/{id}" into the collection they name.
namespace commands {

// What an id stands for, which names it in the message of `require_id`.
enum class IdRole { issue, link_target, work_item, attachment, login, project };

// Succeed when `id` holds more than White_Space, else "{what} must not be
// empty or blank", {what} naming the role ("issue id", "work item id", ...).
support::Status require_id(std::string_view id, IdRole role);

// `require_id` of an issue id.
support::Status require_issue_id(std::string_view id);

// `require_issue_id` for each of `ids`, stopping at the first that fails.
support::Status require_issue_ids(std::span<const std::string> ids);

}  // namespace commands
