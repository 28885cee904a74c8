#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <support/error.hpp>

// `ov board`: agile boards.
namespace commands::board {

// Load the active configuration, then run the chosen subcommand with it.
support::Status run(const cli::BoardCommands& commands, std::optional<std::filesystem::path> config_path, std::optional<std::string> instance);

support::Status list(const cli::BoardListArgs& args, const ::config::Config& config);

}  // namespace commands::board
