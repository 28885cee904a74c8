#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <cli/cli.hpp>
#include <support/error.hpp>

// `ov issue`: the issue command group.
namespace commands::issue {

// Load the active configuration once, then run the chosen subcommand with it.
support::Status run(cli::IssueCommands commands, std::optional<std::filesystem::path> config_path,
                    std::optional<std::string> instance);

}  // namespace commands::issue
