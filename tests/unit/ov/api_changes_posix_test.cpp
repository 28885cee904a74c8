// Issue changes: creation, deletion, comments, work items and the daily sync,
// with their bodies, their checks before any request and their failures.
//
// POSIX only, as the fake tracker is: it finds a dropped connection through
// /proc.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "api_test_support.hpp"

namespace {

using api_test::error_text;
using api_test::Tracker;
using ov::api::CreateIssueRequest;

const std::string k_create_target =
    "/api/issues?fields=idReadable,summary,customFields(name,value(login,fullName,presentation,name))";

// Only the changing requests: the project look-up in front of them is the
// directory endpoints' business.
std::vector<std::string> changes(Tracker& tracker) {
    std::vector<std::string> out;
    for (const std::string& line : tracker.take_requests()) {
        if (!line.starts_with("GET ")) {
            out.push_back(line);
        }
    }
    return out;
}

TEST(CreateIssue, ChecksSummaryAndProjectBeforeAnyRequest) {
    struct Case {
        const char* name;
        CreateIssueRequest request;
        std::string expected;
    };
    const Case cases[] = {
        {"blank summary", {.project = "GEN", .summary = "  "}, "summary is required"},
        {"summary wins over project", {.project = "", .summary = ""}, "summary is required"},
        {"blank project", {.project = " \t", .summary = "Fix it"}, "project short name is required"},
    };
    Tracker tracker(api_test::seed_with_board(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(error_text(ov::api::create_issue(tracker.client, c.request)), c.expected);
        EXPECT_EQ(tracker.take_requests(), std::vector<std::string>{});
    }
}

TEST(CreateIssue, LooksTheProjectUpAsGiven) {
    struct Case {
        const char* name;
        const char* project;
    };
    const Case cases[] = {{"leading space", " GEN"}, {"other case", "gen"}};
    Tracker tracker(api_test::seed_with_board(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(error_text(ov::api::create_issue(tracker.client, {.project = c.project, .summary = "S"})),
                  "project '" + std::string(c.project) + "' not found");
        EXPECT_EQ(changes(tracker), std::vector<std::string>{});
    }
}

TEST(CreateIssue, BodyMembersInOrderAndOnlyWhenWanted) {
    struct Case {
        const char* name;
        CreateIssueRequest request;
        std::string body;
    };
    const Case cases[] = {
        {"plain", {.project = "GEN", .summary = " S "}, R"({"project":{"id":"0-1"},"summary":" S "})"},
        {"description, blank type",
         {.project = "GEN", .summary = "S", .description = "D\n", .issue_type = "  "},
         R"({"project":{"id":"0-1"},"summary":"S","description":"D\n"})"},
        {"type and assignee trimmed",
         {.project = "GEN", .summary = "S", .issue_type = " Bug ", .assignee = "\talice "},
         R"({"project":{"id":"0-1"},"summary":"S","customFields":[)"
         R"({"name":"Type","$type":"SingleEnumIssueCustomField","value":{"name":"Bug"}},)"
         R"({"name":"Assignee","$type":"SingleUserIssueCustomField","value":{"login":"alice"}}]})"},
        {"assignee alone",
         {.project = "GEN", .summary = "S", .issue_type = "", .assignee = "alice"},
         R"({"project":{"id":"0-1"},"summary":"S","customFields":[)"
         R"({"name":"Assignee","$type":"SingleUserIssueCustomField","value":{"login":"alice"}}]})"},
    };
    fake::Json seed = fake::minimal_seed();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tracker tracker(seed);
        auto created = ov::api::create_issue(tracker.client, c.request);
        ASSERT_EQ(error_text(created), "ok");
        EXPECT_EQ(created->idReadable, "GEN-1");
        EXPECT_EQ(created->summary, c.request.summary);
        const auto requests = tracker.fake.requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().method, "POST");
        EXPECT_EQ(requests.back().target, k_create_target);
        EXPECT_EQ(requests.back().body, c.body);
    }
}

TEST(CreateIssue, ASuccessThatIsNoIssueFailsToDecode) {
    Tracker tracker(api_test::seed_with_board(0));
    tracker.fake.script("POST", "/api/issues", {fake::respond(200, R"({"summary":"no id"})")});
    const auto created = ov::api::create_issue(tracker.client, {.project = "GEN", .summary = "S"});
    EXPECT_TRUE(
        error_text(created).starts_with("decode response from " + tracker.url(k_create_target) + ": "))
        << error_text(created);
}

TEST(IssueChanges, PathsAreEncodedAndFailuresAreNotRetried) {
    Tracker tracker(api_test::seed_with_board(0));
    EXPECT_EQ(error_text(ov::api::delete_issue(tracker.client, "GEN 1/x")),
              "HTTP 404 from " + tracker.url("/api/issues/GEN%201%2Fx") +
                  R"(: {"error":"Not Found","error_description":"Issue with id GEN 1/x not found"})");
    EXPECT_EQ(tracker.take_requests(), std::vector<std::string>{"DELETE /api/issues/GEN%201%2Fx"});

    tracker.fake.script("POST", "/api/issues/GEN-1/comments", {fake::respond(500, "down")});
    EXPECT_EQ(error_text(ov::api::add_comment(tracker.client, "GEN-1", "")),
              "HTTP 500 from " + tracker.url("/api/issues/GEN-1/comments?fields=id,text") + ": down");
    const auto requests = tracker.fake.requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].body, R"({"text":""})");
    tracker.fake.clear_requests();

    EXPECT_EQ(error_text(ov::api::delete_work_item(tracker.client, "GEN-1", "115-9 a")),
              "HTTP 404 from " + tracker.url("/api/issues/GEN-1/timeTracking/workItems/115-9%20a") +
                  R"(: {"error":"Not Found","error_description":"Issue with id GEN-1 not found"})");
    EXPECT_EQ(tracker.take_requests(),
              std::vector<std::string>{"DELETE /api/issues/GEN-1/timeTracking/workItems/115-9%20a"});
}

TEST(AddWorkItem, ChecksMinutesThenTextBeforeAnyRequest) {
    struct Case {
        const char* name;
        std::uint32_t minutes;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"both wrong", 0, "", "minutes must be positive"},
        {"no minutes", 0, "x", "minutes must be positive"},
        {"no text", 30, "", "description is required"},
    };
    Tracker tracker(api_test::seed_with_board(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(error_text(ov::api::add_work_item(tracker.client, "GEN-1", c.minutes, c.text)), c.expected);
    }
    EXPECT_TRUE(tracker.fake.requests().empty());
}

TEST(AddWorkItem, SendsTheMinutesAsAPresentationAndTheTextAsGiven) {
    fake::Json seed = fake::minimal_seed();
    fake::add_generated_issues(seed, 1);
    Tracker tracker(seed);
    ASSERT_EQ(error_text(ov::api::add_work_item(tracker.client, "GEN-1", 30, "  ")), "ok");
    const auto requests = tracker.fake.requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(
        requests[0].method + " " + requests[0].target,
        "POST /api/issues/GEN-1/timeTracking/workItems?fields=date,duration(minutes),author(login),text");
    EXPECT_EQ(requests[0].body, R"({"duration":{"presentation":"30m"},"text":"  "})");
    EXPECT_EQ(tracker.fake.issue("GEN-1")->at("workItems").at(0).at("duration").at("minutes"), 30);
}

struct SyncCase {
    const char* name;
    ov::api::DailySyncRequest request;
    // Canned answers: method, path, status.
    std::vector<std::tuple<std::string, std::string, int>> failures;
    std::vector<std::string> actions;
    // "ok", or the error text.
    std::string outcome;
    // "METHOD target body" of every request.
    std::vector<std::string> sent;
};

const std::string k_work_target =
    "/api/issues/GEN-1/timeTracking/workItems?fields=date,duration(minutes),author(login),text";
const std::string k_comment_target = "/api/issues/GEN-1/comments?fields=id,text";
const std::string k_state_target = "/api/issues/GEN-1?fields=idReadable,customFields(name,value(name))";
const std::string k_state_body =
    R"({"customFields":[{"name":"State","$type":"StateIssueCustomField","value":{"name":"Fixed"}}]})";

TEST(DailySync, StepsInOrderUntilTheFirstFailure) {
    const SyncCase cases[] = {
        {"nothing wanted", {}, {}, {}, "nothing to do: provide --minutes, --comment, or --state", {}},
        {"work text without minutes",
         {.work = "coding"},
         {},
         {},
         "nothing to do: provide --minutes, --comment, or --state",
         {}},
        {"minutes without a text",
         {.minutes = 30},
         {},
         {},
         "work log requires --work or --comment when --minutes is set",
         {}},
        {"state alone",
         {.state = "Fixed"},
         {},
         {"set state to Fixed"},
         "ok",
         {"POST " + k_state_target + " " + k_state_body}},
        {"the comment logs the work too",
         {.minutes = 30, .comment = "done"},
         {},
         {"logged 30 minutes", "added comment"},
         "ok",
         {"POST " + k_work_target + R"( {"duration":{"presentation":"30m"},"text":"done"})",
          "POST " + k_comment_target + R"( {"text":"done"})"}},
        {"the work text wins for the work item",
         {.minutes = 30, .work = "coding", .comment = "done", .state = "Fixed"},
         {},
         {"logged 30 minutes", "added comment", "set state to Fixed"},
         "ok",
         {"POST " + k_work_target + R"( {"duration":{"presentation":"30m"},"text":"coding"})",
          "POST " + k_comment_target + R"( {"text":"done"})", "POST " + k_state_target + " " + k_state_body}},
        {"comment fails: the state is not touched",
         {.minutes = 30, .comment = "done", .state = "Fixed"},
         {{"POST", "/api/issues/GEN-1/comments", 500}},
         {"logged 30 minutes"},
         "HTTP 500 from {base}" + k_comment_target + ": down",
         {"POST " + k_work_target + R"( {"duration":{"presentation":"30m"},"text":"done"})",
          "POST " + k_comment_target + R"( {"text":"done"})"}},
        {"first step fails",
         {.minutes = 5, .work = "w", .comment = "c"},
         {{"POST", "/api/issues/GEN-1/timeTracking/workItems", 403}},
         {},
         "HTTP 403 from {base}" + k_work_target + ": down",
         {"POST " + k_work_target + R"( {"duration":{"presentation":"5m"},"text":"w"})"}},
    };
    fake::Json seed = fake::minimal_seed();
    fake::add_generated_issues(seed, 1);
    for (const SyncCase& c : cases) {
        SCOPED_TRACE(c.name);
        Tracker tracker(seed);
        for (const auto& [method, path, status] : c.failures) {
            tracker.fake.script(method, path, {fake::respond(status, "down")});
        }
        const auto outcome = ov::api::daily_sync(tracker.client, "GEN-1", c.request);
        std::string expected_outcome = c.outcome;
        if (const auto at = expected_outcome.find("{base}"); at != std::string::npos) {
            expected_outcome.replace(at, 6, tracker.fake.base_url());
        }
        if (outcome) {
            EXPECT_EQ("ok", expected_outcome);
            EXPECT_EQ(*outcome, c.actions);
        } else {
            EXPECT_EQ(ov::api::to_string(outcome.error().error), expected_outcome);
            EXPECT_EQ(outcome.error().actions, c.actions);
        }
        std::vector<std::string> sent;
        for (const fake::RecordedRequest& request : tracker.fake.requests()) {
            sent.push_back(request.method + " " + request.target + " " + request.body);
        }
        EXPECT_EQ(sent, c.sent);
    }
}

}  // namespace
