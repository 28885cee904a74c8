#include <fmt/format.h>

#include <commands/auth/login.hpp>
#include <config/instances.hpp>
#include <config/tracker_url.hpp>
#include <ov/client.hpp>
#include <ov/decoding.hpp>
#include <ov/models.hpp>
#include <ov/plain_request.hpp>
#include <support/http_status.hpp>
#include <support/output.hpp>
#include <support/platform/console.hpp>
#include <support/unicode.hpp>
#include <support/url.hpp>

namespace commands::auth::login {
namespace {

constexpr std::string_view k_me_path = "/api/users/me?fields=login,fullName";

std::string who(const Me& me) {
    if (me.fullName && !me.fullName->empty()) {
        return fmt::format("{} ({})", me.login, *me.fullName);
    }
    return me.login;
}

}  // namespace

std::string normalize_base_url(std::string_view text) { return ::config::normalize_tracker_url(text); }

support::Status check_base_url(std::string_view base) {
    return ::config::check_tracker_url(base, "--base-url");
}

support::Result<Me> verify_token(std::string_view base, std::string_view token) {
    OV_TRY(ov::client::check_token(token));
    const std::string url = fmt::format("{}{}", base, k_me_path);
    const std::string shown_url = support::url::without_password(url);
    const std::string shown_base = support::url::without_password(base);
    // A plain request: sent once, bounded by the connect time-out and the
    // stall limit however slow the tracker is, and following no redirect, so
    // that the token never travels on to wherever a redirect points.
    const auto sent = ov::client::send_plain({.url = url,
                                              .max_body = ov::client::k_max_body_bytes,
                                              .bearer_token = token,
                                              .accept = "application/json",
                                              .max_redirects = 0});
    if (!sent) {
        const auto& failure = std::get<ov::client::ClientError::Transport>(sent.error().variant);
        return std::unexpected(
            support::context(ov::client::into_error(failure.source), fmt::format("GET {}", shown_url)));
    }
    const ov::client::PlainResponse& reply = *sent;
    const std::uint16_t status = reply.status;
    if (status == 401 || status == 403) {
        return std::unexpected(
            support::make_error(fmt::format("token rejected by {} (HTTP {}); not saved", shown_base,
                                            support::http_status::describe(status))));
    }
    const std::string parse_context = fmt::format("parse {} response", shown_url);
    if (!support::http_status::is_success(status)) {
        // The body in the form errors show, or empty when it could not be read.
        const std::string body = reply.body_error ? std::string() : reply.body;
        return std::unexpected(
            support::make_error(fmt::format("unexpected response from {} (HTTP {}): {}", shown_base,
                                            support::http_status::describe(status), body)));
    }
    if (reply.body_error) {
        return std::unexpected(support::context(ov::client::into_error(*reply.body_error), parse_context));
    }
    auto me = ov::models::from_json<Me>(reply.body);
    if (!me) {
        return std::unexpected(support::context(support::make_error(me.error().to_string()), parse_context));
    }
    return std::move(*me);
}

support::Result<LoginTarget> prepare_target(const std::optional<std::filesystem::path>& config_path,
                                            const std::optional<std::string>& instance,
                                            std::string_view base) {
    if (config_path) {
        OV_TRY_ASSIGN(auto config, ::config::Config::load_or_default(*config_path));
        return LoginTarget{std::move(config),
                           ::config::ConfigSource{::config::ConfigSource::File{*config_path}}, false};
    }
    OV_TRY_ASSIGN(const auto store, ::config::instances::Instances::on_disk());
    std::string name;
    if (instance && !support::unicode::trim(*instance).empty()) {
        name = std::string(support::unicode::trim(*instance));
    } else {
        OV_TRY_ASSIGN(name,
                      support::with_context(::config::instances::derive_instance_from_url(base),
                                            "could not derive instance name from --base-url; pass --instance "
                                            "<name> explicitly"));
    }
    // The name becomes a file name inside the store ("a/../../x" would leave
    // it), and the first login makes it the default: check it every time.
    OV_TRY(::config::instances::validate_instance_name(name));
    OV_TRY_ASSIGN(auto config, ::config::Config::load_or_default(store.instance_path(name)));
    OV_TRY_ASSIGN(const auto pointer, store.read_default_pointer());
    const bool became_default = !pointer.has_value();
    return LoginTarget{std::move(config),
                       ::config::ConfigSource{::config::ConfigSource::Instance{std::move(name)}},
                       became_default};
}

support::Status run(const cli::AuthLoginArgs& args, std::optional<std::filesystem::path> config_path,
                    std::optional<std::string> instance) {
    const std::string base = normalize_base_url(args.base_url);
    // Whatever can be refused without the tracker is refused before the
    // token is asked for.
    OV_TRY(check_base_url(base));
    OV_TRY_ASSIGN(LoginTarget target, prepare_target(config_path, instance, base));
    OV_TRY_ASSIGN(auto typed, support::with_context(support::platform::read_hidden_line("API token: "),
                                                    "read token from stdin"));
    support::SecretString token(std::string(support::unicode::trim(typed.expose())));
    typed.clear();
    if (token.empty()) {
        return std::unexpected(support::make_error("token is empty"));
    }
    OV_TRY_ASSIGN(const Me me, verify_token(base, token.expose()));
    // The file is read again under the lock of its changes: what was set in
    // it while the token was typed and checked stays.
    OV_TRY(::config::Config::update(target.source, ::config::Config::Absent::defaults,
                                    [&](::config::Config& config) -> support::Status {
                                        config.url = base;
                                        config.token = std::move(token);
                                        return {};
                                    }));
    support::output::println(
        fmt::format("Authenticated as {} on {}", who(me), support::url::without_password(base)));
    support::output::println(fmt::format("Saved credentials to {}", target.source.label()));
    if (target.became_default) {
        const std::string& name = std::get<::config::ConfigSource::Instance>(target.source.value).name;
        OV_TRY_ASSIGN(const auto store, ::config::instances::Instances::on_disk());
        // Another login may have made its own instance the default meanwhile.
        OV_TRY_ASSIGN(const auto pointer, store.read_default_pointer());
        if (!pointer) {
            OV_TRY(store.write_default_pointer(name));
            support::output::println(fmt::format("Set default instance to '{}'", name));
        }
    }
    return {};
}

}  // namespace commands::auth::login
