#pragma once

#include <config/config.hpp>
#include <support/error.hpp>

// `ov config view`: the active configuration file's text, token included.
namespace commands::config::view {

support::Status run(const ::config::Config& config);

}  // namespace commands::config::view
