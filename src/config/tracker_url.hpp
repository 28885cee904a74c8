#pragma once

#include <string>
#include <string_view>

#include <support/error.hpp>

// What a tracker's base URL must be before it is stored (`auth login
// --base-url`, `config set url`), so that no later command finds a URL it
// cannot send a request to.
namespace config {

// `text` without whitespace at both ends and without trailing '/'
// characters; may be empty.
std::string normalize_tracker_url(std::string_view text);

// Succeed when `url` (normalized) is a URL a tracker can be reached at: not
// empty ("{what} is empty"), starting with "https://" or "http://" in any
// case ("{what} `{url}` must start with https:// or http://"), and a valid
// URL (context "{what} `{url}` is not a valid URL" on the parser's error).
// `what` names the value for the user ("--base-url", "url"); a password in
// the URL is hidden in the messages.
support::Status check_tracker_url(std::string_view url, std::string_view what);

}  // namespace config
