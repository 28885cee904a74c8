#pragma once

#include <cli/cli.hpp>
#include <support/error.hpp>

namespace commands {

// Run the one command of the parsed command line and return its result
// unchanged. For `list`, `search`, `board`, `sprint`, `user`, `project`,
// `open`, `config view` and `config show` the active configuration is loaded
// here, once, before the command starts; `issue`, `work` and `auth` get the
// `--config` path and `--instance` name and load it themselves (`config set`
// changes the file under its lock); `completions` and `update` touch no
// configuration.
support::Status dispatch(cli::Cli cli);

}  // namespace commands
