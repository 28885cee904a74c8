#include <config/tracker_url.hpp>

#include <fmt/format.h>

#include <support/unicode.hpp>
#include <support/url.hpp>

namespace config {

std::string normalize_tracker_url(std::string_view text) {
    return std::string(support::url::without_trailing_slashes(support::unicode::trim(text)));
}

support::Status check_tracker_url(std::string_view url, std::string_view what) {
    if (url.empty()) {
        return std::unexpected(support::make_error(fmt::format("{} is empty", what)));
    }
    const std::string shown = support::url::without_password(url);
    const std::size_t separator = url.find("://");
    const std::string scheme = separator == std::string_view::npos
                                   ? ""
                                   : support::unicode::ascii_lowercase(url.substr(0, separator));
    if (scheme != "http" && scheme != "https") {
        return std::unexpected(
            support::make_error(fmt::format("{} `{}` must start with https:// or http://", what, shown)));
    }
    OV_TRY(support::with_context(support::url::parse(url),
                                 [&] { return fmt::format("{} `{}` is not a valid URL", what, shown); }));
    return {};
}

}  // namespace config
