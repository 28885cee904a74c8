#pragma once

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <string>
#include <string_view>
#include <support/error.hpp>
#include <support/platform/system.hpp>
#include <vector>

// `ov open`: print (and optionally open) an issue's web address.
namespace commands::open {

// The desktop conventions for handing an address to the user's browser.
enum class Platform { windows, macos, freedesktop };

// The conventions of the system `system`.
constexpr Platform platform_of(support::platform::System system) {
    switch (system) {
        case support::platform::System::windows:
            return Platform::windows;
        case support::platform::System::macos:
            return Platform::macos;
        case support::platform::System::other_unix:
            break;
    }
    return Platform::freedesktop;
}

inline constexpr Platform k_platform = platform_of(support::platform::k_system);

// Print the issue's address on the tracker of `config` (after starting the
// browser with `--browser`). Needs the url only; sends nothing.
support::Status run(const cli::OpenArgs& args, const ::config::Config& config);

// "{base_url}/issue/{issue_id}" with every trailing '/' of `base_url`
// removed and the issue id exactly as given.
std::string issue_url(std::string_view base_url, std::string_view issue_id);

// The argument vector that opens `url` on `platform`: `xdg-open {url}`,
// `open {url}`, or `cmd /C start "" {url}` with carets where cmd would
// otherwise expand a variable or see an operator, so that cmd hands `start`
// the address itself (only a space, a tab, a double quote and the control
// characters, which no unquoted argument holds, arrive percent-encoded). The
// address is always one argument of its own.
std::vector<std::string> browser_command(Platform platform, std::string_view url);

// Start this platform's opener for `url` without waiting for it; the error
// has the context "open {url} in a browser" over the one that names the
// program ("start xdg-open").
support::Status spawn_browser(std::string_view url);

}  // namespace commands::open
