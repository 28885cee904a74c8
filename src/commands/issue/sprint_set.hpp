#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <support/error.hpp>

// `ov issue sprint set`: move issues into a sprint.
namespace commands::issue::sprint_set {

support::Status run(cli::IssueSprintSetArgs args, const ::config::Config& config);

}  // namespace commands::issue::sprint_set
