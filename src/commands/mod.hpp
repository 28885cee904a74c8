#pragma once

#include <cli/cli.hpp>
#include <support/error.hpp>

namespace commands {

// Run the one command of the parsed command line and return its result
// unchanged. `list`, `search`, `board`, `sprint`, `user`, `project`, `open`,
// `work` and `issue` load the active configuration themselves from the
// `--config` path and `--instance` name handed to them, as `auth` does for
// the subcommands that need it; for `config` the configuration is loaded
// here; `completions` and `update` touch no configuration.
support::Status dispatch(cli::Cli cli);

}  // namespace commands
