#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <support/error.hpp>

// `ov auth verify`: check the active configuration's token.
namespace commands::auth::verify {

support::Status run(const cli::AuthVerifyArgs& args, std::optional<std::filesystem::path> config_path,
                    std::optional<std::string> instance);

}  // namespace commands::auth::verify
