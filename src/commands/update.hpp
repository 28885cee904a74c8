#pragma once

#include <cli/cli.hpp>
#include <support/error.hpp>

// `ov update`: replace the executable with the newest published build.
namespace commands::update {

support::Status run(const cli::UpdateArgs& args);

}  // namespace commands::update
