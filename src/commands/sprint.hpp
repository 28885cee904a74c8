#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <support/error.hpp>

// `ov sprint`: a board's sprints.
namespace commands::sprint {

// Load the active configuration, then run the chosen subcommand with it.
support::Status run(const cli::SprintCommands& commands, std::optional<std::filesystem::path> config_path, std::optional<std::string> instance);

support::Status list(const cli::SprintListArgs& args, const ::config::Config& config);
support::Status current(const cli::SprintCurrentArgs& args, const ::config::Config& config);

}  // namespace commands::sprint
