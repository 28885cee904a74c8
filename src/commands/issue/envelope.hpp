#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json_fwd.hpp>

// What the issue subcommands that change one thing print: the outcome
// envelope of `--json`, or one status line that quiet mode silences.
namespace commands::issue::envelope {

// One member of an envelope's own part, between "action" and "dry_run".
using Member = std::pair<std::string_view, nlohmann::ordered_json>;

// Print {"{subject_key}": subject, "action": action, members..., "dry_run":
// dry_run, "ok": true} as one JSON document, whatever the quiet flag says.
void print(std::string_view subject_key, nlohmann::ordered_json subject, std::string_view action,
           std::initializer_list<Member> members, bool dry_run);

// Print `dry_run_line` in dry-run mode, else `done_line`; nothing in quiet mode.
void print_status(bool dry_run, const std::string& dry_run_line, const std::string& done_line);

}  // namespace commands::issue::envelope
