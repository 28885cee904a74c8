#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <support/error.hpp>

// `ov work delete`: remove a work item (the command `delete`).
namespace commands::work::delete_cmd {

support::Status run(const cli::WorkDeleteArgs& args, const ::config::Config& config);

}  // namespace commands::work::delete_cmd
