#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <support/error.hpp>

// `ov issue set-state`: change an issue's State.
namespace commands::issue::set_state {

support::Status run(cli::IssueSetStateArgs args, const ::config::Config& config);

}  // namespace commands::issue::set_state
