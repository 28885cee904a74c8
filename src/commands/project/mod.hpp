#pragma once

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <optional>
#include <ov/models.hpp>
#include <string>
#include <support/error.hpp>

// `ov project`: projects and their State values.
namespace commands::project {

// `project list`: every project as a table, "No projects." or a JSON array.
support::Status run(const cli::ProjectListArgs& args, const ::config::Config& config);
// `project show`: one project's fields, one a line, or its JSON form.
support::Status run(const cli::ProjectShowArgs& args, const ::config::Config& config);
// `project states`: the values of the project's State field.
support::Status run(const cli::ProjectStatesArgs& args, const ::config::Config& config);

// The leader as shown: "{fullName} ({login})" when both are set, else
// whichever is set (the full name first); empty without a leader.
std::string leader_display(const std::optional<ov::models::User>& leader);

}  // namespace commands::project
