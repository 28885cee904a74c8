#pragma once

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <support/error.hpp>

// `ov issue link` and `ov issue unlink`: links between two issues.
namespace commands::issue::link {

enum class Action { link, unlink };

support::Status run_link(cli::IssueLinkArgs args, const ::config::Config& config, Action action);

// Add (or remove) the link through one tracker command on the source issue:
// "{link_type} {target_id}" or "remove {link_type} {target_id}", as typed.
support::Status run_link_inner(const cli::IssueLinkArgs& args, const ::config::Config& config, Action action);

}  // namespace commands::issue::link
