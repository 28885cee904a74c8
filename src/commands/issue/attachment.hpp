#pragma once

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <support/error.hpp>

// `ov issue attachment list|add|get|remove`: attachments of an issue.
namespace commands::issue::attachment {

support::Status run(cli::IssueAttachmentCommands commands, const ::config::Config& config);

}  // namespace commands::issue::attachment
