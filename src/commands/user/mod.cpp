#include <fmt/format.h>

#include <commands/user/mod.hpp>
#include <support/output.hpp>

namespace commands::user {

void print_user_line(const ov::models::User& user) {
    if (user.fullName.empty()) {
        support::output::println(user.login);
        return;
    }
    support::output::println(fmt::format("{} ({})", user.login, user.fullName));
}

}  // namespace commands::user
