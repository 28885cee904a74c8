#include <commands/auth/login_me.hpp>
#include <support/json/record.hpp>

namespace commands::auth::login {
namespace {

using support::json::field;
using enum support::json::Rule;

// clang-format off
constexpr auto k_me = support::json::record<Me>("Me",
    field("login", &Me::login, required),
    field("fullName", &Me::fullName));
// clang-format on

}  // namespace

support::json::ParseResult<Me> Me::deserialize(support::json::Reader& reader) {
    return support::json::read_record(reader, k_me);
}

}  // namespace commands::auth::login
