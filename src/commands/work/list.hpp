#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <support/error.hpp>

// `ov work list`: an issue's work items.
namespace commands::work::list {

support::Status run(const cli::WorkListArgs& args, const ::config::Config& config);

}  // namespace commands::work::list
