#pragma once

#include <cstdint>
#include <string>

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <support/error.hpp>

// `ov issue attachment list|add|get|remove`: attachments of an issue.
namespace commands::issue::attachment {

support::Status run(cli::IssueAttachmentCommands commands, const ::config::Config& config);

// `add`: upload a regular file (checked also in dry-run mode).
support::Status add(const cli::IssueAttachmentAddArgs& args, const ::config::Config& config);
// `get`: download the attachment named exactly `name` to a file.
support::Status get(const cli::IssueAttachmentGetArgs& args, const ::config::Config& config);
// `remove`: delete an attachment by id.
support::Status remove(const cli::IssueAttachmentRemoveArgs& args, const ::config::Config& config);

// `size` in bytes as "{n} B" below 1024, else in KB, MB or GB (powers of
// 1024) with two decimals, ties rounded to even; a negative size is "0 B".
std::string format_size(std::int64_t size);

}  // namespace commands::issue::attachment
