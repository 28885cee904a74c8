#include <fmt/format.h>

#include <commands/project/mod.hpp>

namespace commands::project {

std::string leader_display(const std::optional<ov::models::User>& leader) {
    if (!leader) {
        return {};
    }
    if (leader->fullName.empty()) {
        return leader->login;
    }
    if (leader->login.empty()) {
        return leader->fullName;
    }
    return fmt::format("{} ({})", leader->fullName, leader->login);
}

}  // namespace commands::project
