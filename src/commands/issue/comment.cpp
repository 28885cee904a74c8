#include <commands/issue/comment.hpp>

#include <commands/context.hpp>

namespace commands::issue::comment {

support::Status run(cli::IssueCommentArgs, const ::config::Config&) {
    return std::unexpected(not_available("issue comment"));
}

}  // namespace commands::issue::comment
