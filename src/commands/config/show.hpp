#pragma once

#include <config/config.hpp>

// `ov config show`: the active settings with the token masked.
namespace commands::config::show {

void run(const ::config::Config& config);

}  // namespace commands::config::show
