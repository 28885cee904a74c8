#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <cli/cli.hpp>
#include <support/error.hpp>

// `ov search`: issues matching a raw tracker query.
namespace commands::search {

// Load the active configuration, then run the command.
support::Status run(const cli::SearchArgs& args, std::optional<std::filesystem::path> config_path,
                    std::optional<std::string> instance);

}  // namespace commands::search
