#include <commands/issue/attachment.hpp>

#include <commands/context.hpp>
#include <support/overloaded.hpp>

namespace commands::issue::attachment {

support::Status run(cli::IssueAttachmentCommands commands, const ::config::Config&) {
    return std::visit(support::Overloaded{
                          [](const cli::IssueAttachmentListArgs&) {
                              return std::unexpected(not_available("issue attachment list"));
                          },
                          [](const cli::IssueAttachmentAddArgs&) {
                              return std::unexpected(not_available("issue attachment add"));
                          },
                          [](const cli::IssueAttachmentGetArgs&) {
                              return std::unexpected(not_available("issue attachment get"));
                          },
                          [](const cli::IssueAttachmentRemoveArgs&) {
                              return std::unexpected(not_available("issue attachment remove"));
                          },
                      },
                      commands);
}

}  // namespace commands::issue::attachment
