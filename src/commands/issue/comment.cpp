#include <commands/issue/comment.hpp>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include <commands/context.hpp>
#include <commands/issue_id.hpp>
#include <commands/outcome.hpp>
#include <ov/api.hpp>
#include <runtime.hpp>

namespace commands::issue::comment {

support::Status run(cli::IssueCommentArgs args, const ::config::Config& config) {
    OV_TRY_ASSIGN(const auto client, client_from_cfg(config));
    OV_TRY(require_issue_id(args.issue_id));
    const std::string text = fmt::format("{}", fmt::join(args.text, " "));
    if (text.empty()) {
        return std::unexpected(support::make_error("comment text is required"));
    }
    const bool dry_run = runtime::is_dry_run();
    if (!dry_run) {
        OV_TRY(support::with_context(ov::api::add_comment(client, args.issue_id, text), "add comment"));
    }
    outcome::print(args.json, outcome::envelope(args.issue_id, "comment", {{"text", text}}, dry_run),
                   dry_run ? fmt::format("DRY-RUN: would POST a comment to {}: {}", args.issue_id, text)
                           : fmt::format("Comment added to {}.", args.issue_id));
    return {};
}

}  // namespace commands::issue::comment
