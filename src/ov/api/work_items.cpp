#include <fmt/format.h>

#include <algorithm>
#include <ov/api.hpp>
#include <ov/api/detail.hpp>
#include <support/log.hpp>

namespace ov::api {

namespace {

// Issues assigned to the token's user; the query is fixed text, sent as written.
constexpr std::string_view k_assigned_issues_path =
    "/api/issues?fields=idReadable,summary,updated&query=for:me";

}  // namespace

ApiResult<std::vector<models::WorkItemFull>> list_work_items(const client::Client& client,
                                                             std::string_view issue_id) {
    return detail::get_all_pages<models::WorkItemFull>(
        client, detail::issue_path(issue_id,
                                   "/timeTracking/workItems?fields=id,date,duration(minutes,presentation),"
                                   "author(login,fullName),text"));
}

ApiResult<WorkCheck> check_work(const client::Client& client, std::int64_t window_start,
                                std::int64_t window_end) {
    OV_TRY_ASSIGN(const auto issues, detail::get_all_pages<AssignedIssue>(client, k_assigned_issues_path));
    WorkCheck check;
    for (const AssignedIssue& issue : issues) {
        // The id keeps pages of same-day items apart (see inspect_issue).
        auto items = detail::get_all_pages<WorkItemDateOnly>(
            client, detail::issue_path(issue.idReadable, "/timeTracking/workItems?fields=id,date"));
        if (!items) {
            support::log::warn(k_log_target, "could not fetch work items for issue; skipping",
                               {{"issue", issue.idReadable}, {"error", to_string(items.error())}});
            check.unchecked.push_back(issue.idReadable);
            continue;
        }
        const bool logged = std::ranges::any_of(*items, [&](const WorkItemDateOnly& item) {
            return window_start <= item.date && item.date < window_end;
        });
        if (!logged) {
            check.missing.push_back(fmt::format("{}: {}", issue.idReadable, issue.summary));
        }
    }
    return check;
}

}  // namespace ov::api
