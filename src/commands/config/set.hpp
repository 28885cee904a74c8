#pragma once

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <support/error.hpp>

// `ov config set <key> <value>`: change one setting of the active
// configuration (already loaded once by dispatch) and save it where it was
// loaded from.
namespace commands::config::set {

support::Status run(const cli::ConfigSetArgs& args, const ::config::ConfigSource& source);

}  // namespace commands::config::set
