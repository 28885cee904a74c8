#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <support/error.hpp>

// `ov auth use`: make an instance the default. Works on the instance store under the configuration home
// alone.
namespace commands::auth::use_cmd {

support::Status run(const cli::AuthUseArgs& args);

}  // namespace commands::auth::use_cmd
