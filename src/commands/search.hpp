#pragma once

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <support/error.hpp>

// `ov search`: issues matching a raw tracker query.
namespace commands::search {

// Print the issues matching the query words of `args` on the tracker of
// `config`.
support::Status run(const cli::SearchArgs& args, const ::config::Config& config);

}  // namespace commands::search
