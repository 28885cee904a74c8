#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <support/error.hpp>

// `ov issue update`: change an issue's fields.
namespace commands::issue::update {

// The tracker command that sets the State, Priority, Type and Assignee
// options given with non-empty values, in that order: "state {value}",
// "priority {value}", "type {value}", "for {value}", joined by one space
// (values as typed); empty when there are none.
std::string build_field_command(const cli::IssueUpdateArgs& args);

support::Status run(cli::IssueUpdateArgs args, const ::config::Config& config);

}  // namespace commands::issue::update
