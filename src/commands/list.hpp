#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <cli/cli.hpp>
#include <support/error.hpp>

// `ov list`: the issues matching a search, as a table or JSON.
namespace commands::list {

// Load the active configuration, then run the command.
support::Status run(const cli::ListArgs& args, std::optional<std::filesystem::path> config_path, std::optional<std::string> instance);

}  // namespace commands::list
