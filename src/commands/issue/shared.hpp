#pragma once

#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <string_view>

// What the subcommands that change issues print, and how, in one place.
// The work commands print their outcomes the same way.
namespace commands::issue {

// Print `line` unless quiet mode is on.
void print_status(std::string_view line);

// Print "DRY-RUN: would {what}" unless quiet mode is on.
void print_dry_run(std::string_view what);

// `words` joined with one space, nothing trimmed.
std::string join_words(std::span<const std::string> words);

// The outcome of a change: {"issue": issue_id, "action": action, the
// members of `payload` in their order, "dry_run": dry_run, "ok": true}.
nlohmann::ordered_json outcome_envelope(std::string_view issue_id, std::string_view action,
                                        const nlohmann::ordered_json& payload, bool dry_run);

// The same with another subject than one issue, e.g. {"issues": [...], ...}.
nlohmann::ordered_json outcome_envelope(std::string_view subject_key, nlohmann::ordered_json subject,
                                        std::string_view action, const nlohmann::ordered_json& payload,
                                        bool dry_run);

// With `json`, print `envelope` (also in quiet mode); otherwise print
// `line` unless quiet mode is on.
void print_outcome(bool json, const nlohmann::ordered_json& envelope, std::string_view line);

}  // namespace commands::issue
