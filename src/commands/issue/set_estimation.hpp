#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <support/error.hpp>

// `ov issue set-estimation`: change an issue's Estimation.
namespace commands::issue::set_estimation {

support::Status run(cli::IssueSetEstimationArgs args, const ::config::Config& config);

}  // namespace commands::issue::set_estimation
