#pragma once

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <support/error.hpp>

// `ov issue tag add|remove`: tags of an issue.
namespace commands::issue::tag {

support::Status run(cli::IssueTagCommands commands, const ::config::Config& config);

}  // namespace commands::issue::tag
