#include <commands/issue/daily_sync.hpp>

#include <fmt/format.h>

#include <commands/context.hpp>
#include <commands/issue_id.hpp>
#include <commands/outcome.hpp>
#include <ov/api.hpp>
#include <runtime.hpp>

namespace commands::issue::daily_sync {

namespace {

void print_actions(std::string_view heading, const std::vector<std::string>& actions) {
    outcome::print_line(heading);
    for (const std::string& action : actions) {
        outcome::print_line(fmt::format("- {}", action));
    }
}

}  // namespace

support::Status run(cli::IssueDailySyncArgs args, const ::config::Config& config) {
    OV_TRY_ASSIGN(const auto client, client_from_cfg(config));
    OV_TRY(require_issue_id(args.issue_id));
    const std::string& id = args.issue_id;
    const ov::api::DailySyncRequest request{
        .minutes = args.minutes.value_or(0),
        .work = std::move(args.work).value_or(""),
        .comment = std::move(args.comment).value_or(""),
        .state = std::move(args.state).value_or(""),
    };
    if (runtime::is_dry_run()) {
        std::vector<std::string> steps;
        if (request.minutes != 0) {
            steps.push_back(fmt::format("log {} minutes ({})", request.minutes,
                                        request.work.empty() ? request.comment : request.work));
        }
        if (!request.comment.empty()) {
            steps.push_back(fmt::format("add comment: {}", request.comment));
        }
        if (!request.state.empty()) {
            steps.push_back(fmt::format("set state to {}", request.state));
        }
        print_actions(fmt::format("DRY-RUN: would run daily sync for {}:", id), steps);
        return {};
    }
    auto outcome = ov::api::daily_sync(client, id, request);
    if (!outcome) {
        ov::api::DailySyncFailure failure = std::move(outcome).error();
        if (!failure.actions.empty()) {
            print_actions(fmt::format("Partial sync for {}:", id), failure.actions);
        }
        return std::unexpected(ov::api::into_error(std::move(failure.error)));
    }
    print_actions(fmt::format("Daily sync completed for {}.", id), *outcome);
    return {};
}

}  // namespace commands::issue::daily_sync
