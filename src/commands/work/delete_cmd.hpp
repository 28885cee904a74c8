#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <support/error.hpp>

// `ov work delete`: remove a work item (the command `delete`).
namespace commands::work::delete_cmd {

// Print what became of the deletion: with `--json` the outcome envelope
// (also in quiet mode), otherwise, unless quiet, "Aborted.", the dry-run
// line or "Deleted work item {work_id} from {issue_id}.".
support::Status emit_outcome(const cli::WorkDeleteArgs& args, bool dry_run, bool aborted);

support::Status run(const cli::WorkDeleteArgs& args, const ::config::Config& config);

}  // namespace commands::work::delete_cmd
