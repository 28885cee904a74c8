#include <fmt/format.h>

#include <commands/auth/verify.hpp>
#include <commands/context.hpp>
#include <commands/outcome.hpp>
#include <nlohmann/json.hpp>
#include <ov/api.hpp>
#include <support/url.hpp>

namespace commands::auth::verify {

namespace {

// The user the active configuration's token belongs to.
support::Result<ov::models::User> check(const ::config::Active& active) {
    OV_TRY_ASSIGN(const auto client, client_from_cfg(active.config));
    return support::with_context(ov::api::get_user_me(client), "verify token against /api/users/me");
}

}  // namespace

support::Status run(const cli::AuthVerifyArgs& args, std::optional<std::filesystem::path> config_path,
                    std::optional<std::string> instance) {
    OV_TRY_ASSIGN(const auto active, ::config::Config::load_active(config_path, instance));
    auto checked = check(active);
    if (!checked) {
        return explain_refused_token(active, std::unexpected(std::move(checked).error()));
    }
    const ov::models::User& user = *checked;
    const std::string label = active.source.label();
    nlohmann::ordered_json report = nlohmann::ordered_json::object();
    report["ok"] = true;
    report["instance"] = label;
    report["user"] = ov::models::to_json_value(user);
    const std::string who =
        user.fullName.empty() ? user.login : fmt::format("{} ({})", user.login, user.fullName);
    outcome::print(args.json, report,
                   fmt::format("OK: authenticated as {} on {} ({}).", who,
                               support::url::without_password(active.config.url), label));
    return {};
}

}  // namespace commands::auth::verify
