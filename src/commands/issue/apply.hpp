#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <support/error.hpp>

// `ov issue apply`: run a tracker command on issues.
namespace commands::issue::apply {

support::Status run(cli::IssueApplyArgs args, const ::config::Config& config);

}  // namespace commands::issue::apply
