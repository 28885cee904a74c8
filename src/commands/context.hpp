#pragma once

#include <config/config.hpp>
#include <ov/client.hpp>
#include <support/error.hpp>

// What the commands need from a loaded configuration before they start.
namespace commands {

// The configuration record; the commands' own `config` namespace (the config
// subcommands) would otherwise hide `config::Config` from inside `commands`.
using ::config::Config;

// Succeed when the configuration's url and token are both non-empty (spaces
// count as set), else "url and token must be set; run 'ov auth login
// --base-url <url>'".
support::Status require_url_and_token(const Config& config);

// Succeed when the configuration's url is non-empty, else "url not set; run
// 'ov auth login --base-url <url>'" (the token is not looked at).
support::Status require_url(const Config& config);

// The tracker client of a command that talks to the tracker, built only from
// a configuration that passes `require_url_and_token` and whose token can be
// sent (ov::client::check_token).
support::Result<ov::client::Client> client_from_cfg(const Config& config);

// `result` of a command run with the configuration `active`; when it failed
// because the tracker refused the token (its answer 401 to a request below
// the configured url is among the causes), that failure under the message of
// `refused_token_message`.
support::Status explain_refused_token(const ::config::Active& active, support::Status result);

// "the tracker refused the token of {label}; `ov auth login --base-url
// {url} --instance {name}` replaces it" (with a `--config` file, "--config
// {path}" in place of "--instance {name}"); a password in the url is hidden.
std::string refused_token_message(const ::config::Active& active);

}  // namespace commands
