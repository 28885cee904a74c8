#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <support/error.hpp>

// `ov auth list`: the instances of the store. Works on the instance store under the configuration home alone.
namespace commands::auth::list {

support::Status run(const cli::AuthListArgs& args);

}  // namespace commands::auth::list
