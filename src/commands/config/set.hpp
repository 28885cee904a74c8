#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <support/error.hpp>

// `ov config set <key> <value>`: change one setting of the active
// configuration (found from `--config` and `--instance`) and save it where it
// was loaded from.
namespace commands::config::set {

support::Status run(const cli::ConfigSetArgs& args, const std::optional<std::filesystem::path>& config_path,
                    const std::optional<std::string>& instance);

}  // namespace commands::config::set
