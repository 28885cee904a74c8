#include <fmt/format.h>

#include <ov/api.hpp>
#include <ov/api/detail.hpp>

namespace ov::api {

namespace {

constexpr std::string_view k_user_fields = "id,login,fullName,email,banned";

}  // namespace

ApiResult<models::User> get_user_me(const client::Client& client) {
    return detail::get<models::User>(client, fmt::format("/api/users/me?fields={}", k_user_fields));
}

ApiResult<models::User> get_user(const client::Client& client, std::string_view login) {
    return detail::get<models::User>(
        client, fmt::format("/api/users/{}?fields={}", client::encode_component(login), k_user_fields));
}

ApiResult<std::vector<models::User>> list_users(const client::Client& client, std::uint32_t top,
                                                const std::optional<std::string>& query) {
    std::string path = fmt::format("/api/users?fields={}&$top={}", k_user_fields, top);
    // Not trimmed: a query of spaces is the user's to send.
    if (query && !query->empty()) {
        path += "&query=" + client::encode_component(*query);
    }
    return detail::get<std::vector<models::User>>(client, path);
}

}  // namespace ov::api
