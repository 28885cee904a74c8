#include <fmt/format.h>

#include <commands/context.hpp>
#include <commands/issue_id.hpp>
#include <commands/open.hpp>
#include <support/output.hpp>
#include <support/platform/process.hpp>
#include <support/url.hpp>

namespace commands::open {

namespace {

// Characters that cmd.exe treats as separators, quotes, variable marks or
// operators. An issue id is typed by the user and must never become a
// second command line.
constexpr std::string_view k_special_to_cmd = " \"%&|<>^()!,;=`";

bool special_to_cmd(unsigned char c) {
    return c < 0x20 || c == 0x7f || k_special_to_cmd.find(static_cast<char>(c)) != std::string_view::npos;
}

std::string encode_for_cmd(std::string_view url) {
    std::string encoded;
    encoded.reserve(url.size());
    for (const char ch : url) {
        const auto c = static_cast<unsigned char>(ch);
        if (special_to_cmd(c)) {
            encoded += fmt::format("%{:02X}", c);
        } else {
            encoded.push_back(ch);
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
