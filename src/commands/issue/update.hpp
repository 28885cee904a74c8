#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <support/error.hpp>

// `ov issue update`: change an issue's fields.
namespace commands::issue::update {

support::Status run(cli::IssueUpdateArgs args, const ::config::Config& config);

}  // namespace commands::issue::update
