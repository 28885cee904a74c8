// The work check and the work-item list against the fake tracker.
//
// POSIX only, as the fake tracker is: it finds a dropped connection through
// /proc.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api_test_support.hpp"

namespace {

using api_test::error_text;
using api_test::gets;
using api_test::regex_escape;
using api_test::Tracker;

constexpr std::int64_t k_window_start = 1'000'000;
constexpr std::int64_t k_window_end = 2'000'000;
const std::string k_assigned_target =
    "/api/issues?fields=idReadable,summary,updated&query=for:me&$top=100&$skip=0";

std::string dates_target(std::string_view id) {
    return "/api/issues/" + std::string(id) + "/timeTracking/workItems?fields=id,date&$top=100&$skip=0";
}

fake::Json work_seed() {
    fake::Json seed = api_test::seed_with_board(0);
    seed["users"].push_back({{"id", "1-2"}, {"login", "bob"}, {"fullName", "Bob Builder"}});
    const auto issue = [](std::string id, std::string summary, std::string assignee,
                          std::vector<std::int64_t> dates) {
        fake::Json items = fake::Json::array();
        for (std::int64_t date : dates) {
            items.push_back({{"minutes", 30}, {"date", date}, {"author", "alice"}});
        }
        return fake::Json{{"idReadable", std::move(id)},
                          {"summary", std::move(summary)},
                          {"fields", {{"Assignee", std::move(assignee)}}},
                          {"workItems", std::move(items)}};
    };
    seed["issues"] = {
        issue("GEN-1", "At the end", "alice", {k_window_end}),
        issue("GEN-2", "At the start", "alice", {k_window_start}),
        issue("GEN-3", "Nothing logged", "alice", {}),
        issue("GEN-4", "Unreadable", "alice", {k_window_start + 5}),
        issue("GEN-5", "Someone else's", "bob", {}),
        issue("GEN-6", "Inside and before", "alice", {k_window_start - 1, k_window_end - 1}),
        issue("GEN-7", "Before only", "alice", {k_window_start - 1}),
    };
    return seed;
}

TEST(ApiWorkCheck, ListsAssignedIssuesWithoutWorkInTheHalfOpenWindow) {
    Tracker tracker(work_seed());
    tracker.fake.script("GET", dates_target("GEN-4"), {fake::respond(404, "gone")});
    const auto check = ov::api::check_work(tracker.client, k_window_start, k_window_end);
    ASSERT_TRUE(check) << error_text(check);
    EXPECT_EQ(check->missing,
              (std::vector<std::string>{"GEN-1: At the end", "GEN-3: Nothing logged", "GEN-7: Before only"}));
    EXPECT_EQ(check->unchecked, std::vector<std::string>{"GEN-4"});
    EXPECT_EQ(tracker.take_requests(),
              gets({k_assigned_target, dates_target("GEN-1"), dates_target("GEN-2"), dates_target("GEN-3"),
                    dates_target("GEN-4"), dates_target("GEN-6"), dates_target("GEN-7")}));
}

TEST(ApiWorkCheck, UnreadableWorkItemsAreLoggedAndLeftUnchecked) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Tracker tracker(work_seed());
    tracker.fake.script("GET", dates_target("GEN-4"), {fake::respond(404, "gone")});
    const auto check = [&] {
        api_test::run_logged(0, [&]() -> std::string {
            const auto check = ov::api::check_work(tracker.client, k_window_start, k_window_end);
            if (!check) {
                return error_text(check);
            }
            return check->missing.size() == 3 ? "" : "unexpected rows";
        });
    };
    const std::string warning = api_test::log_line_pattern(
        " WARN",
        regex_escape("could not fetch work items for issue; skipping issue=GEN-4 error=HTTP 404 from ") +
            "http://127\\.0\\.0\\.1:[0-9]+" + regex_escape(dates_target("GEN-4") + ": gone"));
    EXPECT_EXIT(check(), ::testing::ExitedWithCode(0), "^" + warning + "$");
}

TEST(ApiWorkCheck, AssignedIssuesFailureIsReturned) {
    Tracker tracker(work_seed());
    tracker.fake.script("GET", "/api/issues", {fake::respond(401, "who are you")});
    const auto check = ov::api::check_work(tracker.client, k_window_start, k_window_end);
    EXPECT_EQ(error_text(check), "HTTP 401 from " + tracker.url(k_assigned_target) + ": who are you");
    EXPECT_EQ(tracker.take_requests(), gets({k_assigned_target}));
}

TEST(ApiWorkItems, ListReadsFullWorkItems) {
    Tracker tracker(work_seed());
    tracker.fake.script("GET", "/api/issues/GEN%201%2Fa/timeTracking/workItems",
                        {fake::respond_json(200, fake::Json::array())});
    EXPECT_EQ(error_text(ov::api::list_work_items(tracker.client, "GEN 1/a")), "ok");
    EXPECT_EQ(
        tracker.take_requests(),
        gets({"/api/issues/GEN%201%2Fa/timeTracking/workItems?fields=id,date,duration(minutes,presentation),"
              "author(login,fullName),text&$top=100&$skip=0"}));
    const auto items = ov::api::list_work_items(tracker.client, "GEN-6");
    ASSERT_TRUE(items) << error_text(items);
    ASSERT_EQ(items->size(), 2u);
    EXPECT_FALSE(items->at(0).id.empty());
    EXPECT_EQ(items->at(0).date, k_window_start - 1);
    EXPECT_EQ(items->at(0).duration.minutes, 30);
    EXPECT_EQ(items->at(0).author.login, "alice");
}

}  // namespace
