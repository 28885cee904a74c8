#include <fmt/format.h>

#include <commands/context.hpp>
#include <commands/issue_id.hpp>
#include <commands/open.hpp>
#include <support/output.hpp>
#include <support/platform/process.hpp>
#include <support/url.hpp>

namespace commands::open {

namespace {

// The address in the form that `cmd /C start "" {address}` hands on as it
// is: unquoted, since cmd would still expand variables inside quotes. cmd
// reads the line twice. First it replaces every %name% whose variable is
// set; a caret after each percent sign makes every such name start with a
// caret, which no variable's name does. Then it takes & | < > ( ) as
// operators and ^ as the escape, and drops the carets: a caret before each
// of these (or the one after a percent sign, which escapes what follows)
// keeps them text. ! expands variables only where delayed expansion is on,
// off unless the user turns it on, and its caret keeps it text otherwise.
// What no unquoted argument can hold (a space, a tab, a double quote, the
// control characters) is percent-encoded, as a browser itself encodes it.
std::string encode_for_cmd(std::string_view url) {
    constexpr std::string_view k_operators = "&|<>()^!";
    std::string encoded;
    encoded.reserve(url.size() * 2);
    bool after_percent = false;
    const auto put = [&](char ch) {
        if (after_percent || k_operators.find(ch) != std::string_view::npos) {
            encoded.push_back('^');
        }
        encoded.push_back(ch);
        after_percent = ch == '%';
    };
    for (const char ch : url) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7f || ch == '"') {
            for (const char digit : fmt::format("%{:02X}", c)) {
                put(digit);
            }
        } else {
            put(ch);
        }
    }
    return encoded;
}

}  // namespace

support::Status run(const cli::OpenArgs& args, const ::config::Config& config) {
    OV_TRY(require_url(config));
    OV_TRY(require_issue_id(args.issue_id));
    const std::string url = issue_url(config.url, args.issue_id);
    if (args.browser) {
        OV_TRY(spawn_browser(url));
    }
    support::output::println(support::url::without_password(url));
    return {};
}

std::string issue_url(std::string_view base_url, std::string_view issue_id) {
    return fmt::format("{}/issue/{}", support::url::without_trailing_slashes(base_url), issue_id);
}

std::vector<std::string> browser_command(Platform platform, std::string_view url) {
    switch (platform) {
        case Platform::windows:
            return {"cmd", "/C", "start", "", encode_for_cmd(url)};
        case Platform::macos:
            return {"open", std::string(url)};
        case Platform::freedesktop:
            break;
    }
    return {"xdg-open", std::string(url)};
}

support::Status spawn_browser(std::string_view url) {
    return support::with_context(support::platform::spawn_detached(browser_command(k_platform, url)),
                                 fmt::format("open {} in a browser", support::url::without_password(url)));
}

}  // namespace commands::open
