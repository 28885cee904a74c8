#pragma once

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <filesystem>
#include <optional>
#include <ov/models.hpp>
#include <string>
#include <string_view>
#include <support/error.hpp>

// `ov auth login`: check an API token and store it as an instance.
namespace commands::auth::login {

// The reply of the token check.
using Me = ov::models::Me;

// Where the credentials of a login go.
struct LoginTarget {
    // The record to complete: the file's or instance's settings before the
    // prompt, or the defaults when it has none yet. The login reads them
    // again, under the lock of the file's changes, before it saves them.
    ::config::Config config;
    ::config::ConfigSource source;
    // The store has no default yet, so this login makes its instance the
    // default once the instance file is saved.
    bool became_default = false;
};

// `text` without whitespace at both ends and without trailing '/'
// characters; may be empty (config::normalize_tracker_url).
std::string normalize_base_url(std::string_view text);

// Succeed when `base` (normalized) is a URL a login can be made to: the rule
// of config::check_tracker_url, its messages naming "--base-url".
support::Status check_base_url(std::string_view base);

// Ask the tracker at `base` who `token` belongs to: one GET of
// "{base}/api/users/me?fields=login,fullName" through a tracker client of its
// own, without time-out or retry. A token that cannot travel in a header
// is refused before anything is sent.
support::Result<Me> verify_token(std::string_view base, std::string_view token);

// The record and source a login into `config_path` (or else the instance
// named by `instance` or derived from `base`) completes. Nothing is written
// and nothing is sent here, so a login runs it before it asks for the
// token; the instance name is validated now, since it becomes a file name
// in the store (and the default on a first login).
support::Result<LoginTarget> prepare_target(const std::optional<std::filesystem::path>& config_path,
                                            const std::optional<std::string>& instance,
                                            std::string_view base);

support::Status run(const cli::AuthLoginArgs& args, std::optional<std::filesystem::path> config_path,
                    std::optional<std::string> instance);

}  // namespace commands::auth::login
