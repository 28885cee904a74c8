#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <cli/cli.hpp>
#include <support/error.hpp>

// `ov open`: print (and optionally open) an issue's web address.
namespace commands::open {

// Load the active configuration, then run the command.
support::Status run(const cli::OpenArgs& args, std::optional<std::filesystem::path> config_path, std::optional<std::string> instance);

}  // namespace commands::open
