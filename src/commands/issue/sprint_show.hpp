#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <support/error.hpp>

// `ov issue sprint show`: an issue's sprints.
namespace commands::issue::sprint_show {

support::Status run(cli::IssueSprintShowArgs args, const ::config::Config& config);

}  // namespace commands::issue::sprint_show
