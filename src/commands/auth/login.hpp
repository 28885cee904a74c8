#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <support/error.hpp>

// `ov auth login`: check an API token and store it as an instance.
namespace commands::auth::login {

support::Status run(const cli::AuthLoginArgs& args, std::optional<std::filesystem::path> config_path, std::optional<std::string> instance);

}  // namespace commands::auth::login
