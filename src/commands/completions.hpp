#pragma once

#include <cli/cli.hpp>
#include <support/error.hpp>

// `ov completions`: the completion script of a shell.
namespace commands::completions {

support::Status run(const cli::CompletionsArgs& args);

}  // namespace commands::completions
