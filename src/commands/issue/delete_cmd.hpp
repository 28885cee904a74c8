#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <support/error.hpp>

// `ov issue delete`: delete an issue (the command `delete`).
namespace commands::issue::delete_cmd {

support::Status run(cli::IssueDeleteArgs args, const ::config::Config& config);

}  // namespace commands::issue::delete_cmd
