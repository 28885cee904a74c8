#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <cli/cli.hpp>
#include <support/error.hpp>

// `ov auth`: the instance store from the user's side.
namespace commands::auth {

// Run the chosen subcommand; only login and verify use the `--config` path
// and the `--instance` name.
support::Status run(const cli::AuthCommands& commands, std::optional<std::filesystem::path> config_path,
                    std::optional<std::string> instance);

}  // namespace commands::auth
