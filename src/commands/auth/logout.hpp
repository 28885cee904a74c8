#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <support/error.hpp>

// `ov auth logout`: remove an instance. Works on the instance store under the configuration home alone.
namespace commands::auth::logout {

support::Status run(const cli::AuthLogoutArgs& args);

}  // namespace commands::auth::logout
