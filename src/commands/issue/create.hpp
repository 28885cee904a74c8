#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <support/error.hpp>

// `ov issue create`: create an issue.
namespace commands::issue::create {

support::Status run(cli::IssueCreateArgs args, const ::config::Config& config);

}  // namespace commands::issue::create
