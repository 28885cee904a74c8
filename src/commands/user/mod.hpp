#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <support/error.hpp>

// `ov user`: tracker users.
namespace commands::user {

// Load the active configuration, then run the chosen subcommand with it.
support::Status run(const cli::UserCommands& commands, std::optional<std::filesystem::path> config_path, std::optional<std::string> instance);

support::Status me(const cli::UserMeArgs& args, const ::config::Config& config);
support::Status list(const cli::UserListArgs& args, const ::config::Config& config);
support::Status show(const cli::UserShowArgs& args, const ::config::Config& config);

}  // namespace commands::user
