#include <commands/issue/tag.hpp>

#include <commands/context.hpp>
#include <support/overloaded.hpp>

namespace commands::issue::tag {

support::Status run(cli::IssueTagCommands commands, const ::config::Config&) {
    return std::visit(
        support::Overloaded{
            [](const cli::IssueTagAddArgs&) { return std::unexpected(not_available("issue tag add")); },
            [](const cli::IssueTagRemoveArgs&) { return std::unexpected(not_available("issue tag remove")); },
        },
        commands);
}

}  // namespace commands::issue::tag
