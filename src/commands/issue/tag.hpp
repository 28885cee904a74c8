#pragma once

#include <string_view>

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <support/error.hpp>

// `ov issue tag add|remove`: tags of an issue.
namespace commands::issue::tag {

enum class Change { add, remove };

support::Status run(cli::IssueTagCommands commands, const ::config::Config& config);

// Add `tag` to `issue_id` or remove it, as `change` says, through one
// tracker command: "tag {tag}" or "remove tag {tag}", the tag as typed.
support::Status apply(std::string_view issue_id, std::string_view tag, bool json,
                      const ::config::Config& config, Change change);

}  // namespace commands::issue::tag
