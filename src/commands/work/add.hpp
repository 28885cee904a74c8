#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <support/error.hpp>

// `ov work add`: log time on an issue.
namespace commands::work::add {

support::Status run(const cli::WorkAddArgs& args, const ::config::Config& config);

}  // namespace commands::work::add
