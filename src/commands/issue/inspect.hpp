#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <support/error.hpp>

// `ov issue inspect`: everything about one issue.
namespace commands::issue::inspect {

support::Status run(cli::IssueInspectArgs args, const ::config::Config& config);

}  // namespace commands::issue::inspect
