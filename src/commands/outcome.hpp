#pragma once

#include <initializer_list>
#include <string_view>
#include <utility>

#include <nlohmann/json_fwd.hpp>

// What a command that changes something prints about it, in one place: the
// status lines that quiet mode silences and the `--json` outcome envelope,
// which is printed whatever the quiet flag says.
namespace commands::outcome {

// One member of an envelope's own part, between "action" and "dry_run".
using Member = std::pair<std::string_view, nlohmann::ordered_json>;

// {"{subject_key}": subject, "action": action, members... in their order,
// "dry_run": dry_run, "ok": true}.
nlohmann::ordered_json envelope(std::string_view subject_key, nlohmann::ordered_json subject,
                                std::string_view action, std::initializer_list<Member> members, bool dry_run);

// The envelope of a change to one issue: {"issue": issue_id, ...}.
nlohmann::ordered_json envelope(std::string_view issue_id, std::string_view action,
                                std::initializer_list<Member> members, bool dry_run);

// Print `line` unless quiet mode is on.
void print_line(std::string_view line);

// Print "DRY-RUN: would {what}" unless quiet mode is on.
void print_dry_run(std::string_view what);

// With `json`, print `document` (also in quiet mode); otherwise print `line`
// unless quiet mode is on.
void print(bool json, const nlohmann::ordered_json& document, std::string_view line);

}  // namespace commands::outcome
