#pragma once

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <filesystem>
#include <optional>
#include <ov/models.hpp>
#include <string>
#include <support/error.hpp>

// `ov project`: projects and their State values.
namespace commands::project {

// Load the active configuration, then run the chosen subcommand with it.
support::Status run(const cli::ProjectCommands& commands, std::optional<std::filesystem::path> config_path,
                    std::optional<std::string> instance);

// `project list`: every project as a table, "No projects." or a JSON array.
support::Status list(const cli::ProjectListArgs& args, const ::config::Config& config);
// `project show`: one project's fields, one a line, or its JSON form.
support::Status show(const cli::ProjectShowArgs& args, const ::config::Config& config);
// `project states`: the values of the project's State field.
support::Status states(const cli::ProjectStatesArgs& args, const ::config::Config& config);

// The leader as shown: "{fullName} ({login})" when both are set, else
// whichever is set (the full name first); empty without a leader.
std::string leader_display(const std::optional<ov::models::User>& leader);

}  // namespace commands::project
