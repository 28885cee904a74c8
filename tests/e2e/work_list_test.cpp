#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "auth_work_home.hpp"

namespace {

// 2024-05-01 10:00 UTC.
constexpr std::int64_t k_may_first_ten = 1'714'557'600'000;
constexpr std::string_view k_items_path = "/api/issues/GEN-1/timeTracking/workItems";

fake::Json seed() {
    fake::Json seed = fake::minimal_seed();
    seed["issues"] = fake::Json::array({
        {{"idReadable", "GEN-1"},
         {"summary", "Logged"},
         {"workItems",
          {{{"id", "115-1"},
            {"author", "alice"},
            {"date", k_may_first_ten},
            {"minutes", 150},
            {"text", "Tracked down the encoder\nand fixed it"}},
           {{"id", "115-2"},
            {"author", "alice"},
            {"date", k_may_first_ten + 86'400'000},
            {"minutes", 45},
            {"text", "Test"}}}}},
        {{"idReadable", "GEN-2"}, {"summary", "Nothing logged"}},
    });
    return seed;
}

class WorkList : public ::testing::Test {
  protected:
    StoreAndTracker env{seed()};

    void SetUp() override { env.add_default("work"); }
};

TEST_F(WorkList, TableInTheTrackersOrder) {
    const auto result = env.run({"work", "list", "GEN-1"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out,
              "+-------+------------------+----------+--------------+--------------------------+\n"
              "| ID    | DATE             | DURATION | AUTHOR       | TEXT                     |\n"
              "+===============================================================================+\n"
              "| 115-1 | 2024-05-01 10:00 | 2h 30m   | Alice Archer | Tracked down the encoder |\n"
              "|       |                  |          |              | and fixed it             |\n"
              "|-------+------------------+----------+--------------+--------------------------|\n"
              "| 115-2 | 2024-05-02 10:00 | 45m      | Alice Archer | Test                     |\n"
              "+-------+------------------+----------+--------------+--------------------------+\n");
    const auto sent = env.tracker.requests();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(
        sent[0].target,
        std::string(k_items_path) +
            "?fields=id,date,duration(minutes,presentation),author(login,fullName),text&$top=100&$skip=0");
}

TEST_F(WorkList, CellsWithoutTheTrackersTexts) {
    env.tracker.script("GET", std::string(k_items_path), {fake::respond(200, R"([
        {"id": "1", "date": 1714557600000, "duration": {"minutes": 90, "presentation": ""},
         "author": {"login": "", "fullName": ""}, "text": "a"},
        {"id": "2", "date": 0, "duration": {"minutes": 0, "presentation": ""},
         "author": {"login": "bob", "fullName": ""}, "text": "b"},
        {"id": "3", "date": 0, "duration": {"minutes": 9223372036854775807, "presentation": ""},
         "author": {"login": "bob", "fullName": ""}, "text": "c"}])")});
    const auto result = env.run({"work", "list", "GEN-1"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out,
              "+----+------------------+---------------------+---------+------+\n"
              "| ID | DATE             | DURATION            | AUTHOR  | TEXT |\n"
              "+==============================================================+\n"
              "| 1  | 2024-05-01 10:00 | 1h 30m              | unknown | a    |\n"
              "|----+------------------+---------------------+---------+------|\n"
              "| 2  | unknown-date     |                     | bob     | b    |\n"
              "|----+------------------+---------------------+---------+------|\n"
              // Minutes whose seconds do not fit in 64 bits: clamped, as in `issue inspect`.
              "| 3  | unknown-date     | 854015929338405d 1h | bob     | c    |\n"
              "+----+------------------+---------------------+---------+------+\n");
}

TEST_F(WorkList, Json) {
    const auto result = env.run({"work", "list", "GEN-1", "--json"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, R"([
  {
    "id": "115-1",
    "date": 1714557600000,
    "duration": {
      "minutes": 150,
      "presentation": "2h 30m"
    },
    "author": {
      "login": "alice",
      "fullName": "Alice Archer"
    },
    "text": "Tracked down the encoder\nand fixed it"
  },
  {
    "id": "115-2",
    "date": 1714644000000,
    "duration": {
      "minutes": 45,
      "presentation": "45m"
    },
    "author": {
      "login": "alice",
      "fullName": "Alice Archer"
    },
    "text": "Test"
  }
]
)");
}

TEST_F(WorkList, NoItems) {
    const auto text = env.run({"work", "list", "GEN-2"});
    EXPECT_EQ(text.exit_code, 0) << text.err;
    EXPECT_EQ(text.out, "No work items on GEN-2.\n");

    const auto json = env.run({"work", "list", "GEN-2", "--json"});
    EXPECT_EQ(json.exit_code, 0) << json.err;
    EXPECT_EQ(json.out, "[]\n");
}

TEST_F(WorkList, Failures) {
    env.tracker.script("GET", "/api/issues/GEN-9/timeTracking/workItems", {fake::respond(404, "no GEN-9")});
    const auto missing = env.run({"work", "list", "GEN-9"});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "Error: list work items\n\nCaused by:\n    HTTP 404 from " +
                               env.tracker.base_url() +
                               "/api/issues/GEN-9/timeTracking/workItems"
                               "?fields=id,date,duration(minutes,presentation),author(login,fullName),text&$"
                               "top=100&$skip=0: no GEN-9\n");

    test_support::write_file(env.instance("work"), "url: " + env.tracker.base_url() + "\n");
    env.tracker.clear_requests();
    const auto no_token = env.run({"work", "list", "GEN-1"});
    EXPECT_EQ(no_token.exit_code, 1);
    EXPECT_EQ(no_token.err, "Error: url and token must be set; run 'ov auth login --base-url <url>'\n");
    EXPECT_TRUE(env.tracker.requests().empty());
}

}  // namespace
