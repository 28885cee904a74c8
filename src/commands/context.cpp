#include <commands/context.hpp>

namespace commands {

support::Status require_url_and_token(const Config& config) {
    if (config.url.empty() || config.token.empty()) {
        return std::unexpected(
            support::make_error("url and token must be set; run 'ov auth login --base-url <url>'"));
    }
    return {};
}

support::Status require_url(const Config& config) {
    if (config.url.empty()) {
        return std::unexpected(support::make_error("url not set; run 'ov auth login --base-url <url>'"));
    }
    return {};
}

support::Result<ov::client::Client> client_from_cfg(const Config& config) {
    OV_TRY(require_url_and_token(config));
    OV_TRY(ov::client::check_token(config.token.expose()));
    return ov::client::Client::create(config.url, config.token.expose());
}

}  // namespace commands
