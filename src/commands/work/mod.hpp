#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <cli/cli.hpp>
#include <support/error.hpp>

// `ov work`: time-tracking work items.
namespace commands::work {

// Load the active configuration, then run the chosen subcommand with it.
support::Status run(const cli::WorkCommands& commands, std::optional<std::filesystem::path> config_path,
                    std::optional<std::string> instance);

}  // namespace commands::work
