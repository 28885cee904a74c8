#pragma once

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <support/error.hpp>

// `ov config set <key> <value>`: change one setting of the active
// configuration and save it where it was loaded from.
namespace commands::config::set {

support::Status run(const cli::ConfigSetArgs& args, ::config::Config config,
                    const ::config::ConfigSource& source);

}  // namespace commands::config::set
