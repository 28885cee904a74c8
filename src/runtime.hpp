#pragma once

// The two process-wide run-time flags, stored once before a command runs.
namespace runtime {

// Store the quiet and dry-run flags, in that order.
void install(bool quiet, bool dry_run);
bool is_quiet();
bool is_dry_run();

}  // namespace runtime
