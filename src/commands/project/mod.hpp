#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <support/error.hpp>

// `ov project`: projects and their State values.
namespace commands::project {

// Load the active configuration, then run the chosen subcommand with it.
support::Status run(const cli::ProjectCommands& commands, std::optional<std::filesystem::path> config_path, std::optional<std::string> instance);

support::Status list(const cli::ProjectListArgs& args, const ::config::Config& config);
support::Status show(const cli::ProjectShowArgs& args, const ::config::Config& config);
support::Status states(const cli::ProjectStatesArgs& args, const ::config::Config& config);

}  // namespace commands::project
