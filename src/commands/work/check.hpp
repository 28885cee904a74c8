#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <support/error.hpp>

// `ov work check`: issues assigned to me without work logged on a day.
namespace commands::work::check {

support::Status run(const cli::WorkCheckArgs& args, const ::config::Config& config);

}  // namespace commands::work::check
