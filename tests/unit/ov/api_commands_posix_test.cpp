// Tracker commands: the body of /api/commands and the sprint-move checks.
//
// POSIX only, as the fake tracker is: it finds a dropped connection through
// /proc.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api_test_support.hpp"

namespace {

using api_test::error_text;
using api_test::Tracker;

fake::Json seed_with_issues() {
    fake::Json seed = api_test::seed_with_board(1);
    fake::add_generated_issues(seed, 2, fake::GenerateOptions{});
    return seed;
}

TEST(ApplyCommand, SendsTheQueryAndTheIssuesInTheGivenOrder) {
    Tracker tracker(seed_with_issues());
    const std::vector<std::string> ids = {"GEN-2", "GEN-1"};
    ASSERT_EQ(error_text(ov::api::apply_command(tracker.client, "tag \"x\"", ids)), "ok");
    const auto requests = tracker.fake.requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/api/commands");
    EXPECT_EQ(requests[0].body,
              R"({"query":"tag \"x\"","issues":[{"idReadable":"GEN-2"},{"idReadable":"GEN-1"}]})");
}

TEST(ApplyCommand, OneIssueSendsAListOfOne) {
    Tracker tracker(seed_with_issues());
    ASSERT_EQ(error_text(ov::api::apply_command_one(tracker.client, "GEN-1", "tag x")), "ok");
    const auto requests = tracker.fake.requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].body, R"({"query":"tag x","issues":[{"idReadable":"GEN-1"}]})");
}

TEST(SetIssuesSprint, ChecksBoardSprintAndIdsBeforeAnyRequest) {
    struct Case {
        const char* name;
        const char* board;
        const char* sprint;
        std::vector<std::string> ids;
        const char* expected;
    };
    const Case cases[] = {
        {"all empty", "", "", {}, "board name is required"},
        {"blank board", " \t", "Sprint 1", {"GEN-1"}, "board name is required"},
        {"blank sprint", "GEN Board", "  ", {"GEN-1"}, "sprint name is required"},
        {"no ids", "GEN Board", "Sprint 1", {}, "at least one issue id is required"},
    };
    Tracker tracker(seed_with_issues());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(error_text(ov::api::set_issues_sprint(tracker.client, c.board, c.sprint, c.ids)),
                  c.expected);
    }
    EXPECT_TRUE(tracker.fake.requests().empty());
}

TEST(SetIssuesSprint, SendsTheSprintCommandWithNamesAsGiven) {
    Tracker tracker(seed_with_issues());
    const std::vector<std::string> ids = {"GEN-1", "GEN-2"};
    ASSERT_EQ(error_text(ov::api::set_issues_sprint(tracker.client, "GEN Board", "Sprint 1", ids)), "ok");
    const auto requests = tracker.fake.requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(
        requests[0].body,
        R"({"query":"Board \"GEN Board\" \"Sprint 1\"","issues":[{"idReadable":"GEN-1"},{"idReadable":"GEN-2"}]})");
}

}  // namespace
