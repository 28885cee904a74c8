#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <support/error.hpp>

// `ov issue daily-sync`: log work, comment and move state in one go.
namespace commands::issue::daily_sync {

support::Status run(cli::IssueDailySyncArgs args, const ::config::Config& config);

}  // namespace commands::issue::daily_sync
