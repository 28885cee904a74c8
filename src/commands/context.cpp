#include <commands/context.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <variant>

#include <support/fs.hpp>
#include <support/url.hpp>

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

namespace {

// Whether `error` has among its messages the client's report of a 401
// answer to a request below `url`. The client's own text of such an answer
// gives the beginning to look for, so that the two cannot drift apart.
bool refused_by(const support::Error& error, std::string_view url) {
    const std::string below =
        support::url::without_password(support::url::without_trailing_slashes(url)) + "/";
    const std::string report = ov::client::to_string(
        ov::client::ClientError{ov::client::ClientError::Status{.status = 401, .url = below, .body = {}}});
    const std::size_t at = report.find(below);
    if (at == std::string::npos) {
        return false;
    }
    const std::string_view start = std::string_view(report).substr(0, at + below.size());
    return std::any_of(error.chain.begin(), error.chain.end(),
                       [&](const std::string& message) { return message.starts_with(start); });
}

}  // namespace

std::string refused_token_message(const ::config::Active& active) {
    const auto* instance = std::get_if<::config::ConfigSource::Instance>(&active.source.value);
    const std::string option =
        instance
            ? fmt::format("--instance {}", instance->name)
            : fmt::format(
                  "--config {}",
                  support::fs::utf8_of(std::get<::config::ConfigSource::File>(active.source.value).path));
    return fmt::format("the tracker refused the token of {}; `ov auth login --base-url {} {}` replaces it",
                       active.source.label(), support::url::without_password(active.config.url), option);
}

support::Status explain_refused_token(const ::config::Active& active, support::Status result) {
    if (result || active.config.url.empty() || !refused_by(result.error(), active.config.url)) {
        return result;
    }
    return std::unexpected(support::context(std::move(result).error(), refused_token_message(active)));
}

}  // namespace commands
