#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "auth_work_home.hpp"
#include "tracker_session.hpp"

namespace {

constexpr std::int64_t k_day_ms = 86'400'000;
// 2024-05-01 00:00 UTC.
constexpr std::int64_t k_may_first = 1'714'521'600'000;
constexpr std::string_view k_assigned_target =
    "/api/issues?fields=idReadable,summary,updated&query=for:me&$top=100&$skip=0";

// An issue of GEN with work items dated `dates`.
fake::Json issue(const std::string& id, const std::string& summary, const std::vector<std::int64_t>& dates,
                 const std::string& assignee = "alice") {
    fake::Json items = fake::Json::array();
    for (const std::int64_t date : dates) {
        items.push_back({{"author", "alice"}, {"date", date}, {"minutes", 30}});
    }
    return {
        {"idReadable", id}, {"summary", summary}, {"fields", {{"Assignee", assignee}}}, {"workItems", items}};
}

fake::Json seed_with(const fake::Json& issues) {
    fake::Json seed = fake::minimal_seed();
    seed["users"].push_back({{"login", "bob"}, {"fullName", "Bob Builder"}});
    seed["issues"] = issues;
    return seed;
}

// Issues around the window of 2024-05-01 (UTC).
fake::Json edge_seed() {
    const std::int64_t end = k_may_first + k_day_ms;
    return seed_with(fake::Json::array({
        issue("GEN-1", "At the start", {k_may_first}),
        issue("GEN-2", "At the end", {end}),
        issue("GEN-3", "Just before the end", {end - 1, k_may_first - k_day_ms}),
        issue("GEN-4", "Nothing logged", {}),
        issue("GEN-5", "Just before the start", {k_may_first - 1}),
        issue("GEN-6", "Somebody else's", {}, "bob"),
    }));
}

class WorkCheck : public ::testing::Test {
  protected:
    StoreAndTracker env{edge_seed()};

    void SetUp() override { env.add_default("work"); }
};

TEST_F(WorkCheck, WindowEdgesOfAGivenDay) {
    const auto result = env.run({"work", "check", "--date", "2024-05-01"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "- GEN-2: At the end\n- GEN-4: Nothing logged\n- GEN-5: Just before the start\n");

    const auto sent = env.tracker.requests();
    ASSERT_EQ(sent.size(), 6U);
    EXPECT_EQ(sent[0].target, k_assigned_target);
    EXPECT_EQ(sent[1].target, "/api/issues/GEN-1/timeTracking/workItems?fields=id,date&$top=100&$skip=0");
}

TEST_F(WorkCheck, Json) {
    const auto result = env.run({"work", "check", "--date", "2024-05-01", "--json"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out,
              "[\n  \"GEN-2: At the end\",\n  \"GEN-4: Nothing logged\",\n"
              "  \"GEN-5: Just before the start\"\n]\n");
}

TEST_F(WorkCheck, EverythingLogged) {
    // Only the issue logged at the window's start is assigned.
    env.tracker.script("GET", "/api/issues",
                       {fake::respond(200, R"([{"idReadable":"GEN-1","summary":"At the start"}])"),
                        fake::respond(200, R"([{"idReadable":"GEN-1","summary":"At the start"}])")});
    const auto text = env.run({"work", "check", "--date", "2024-05-01"});
    EXPECT_EQ(text.exit_code, 0) << text.err;
    EXPECT_EQ(text.out, "All issues have work logged for 2024-05-01.\n");

    const auto json = env.run({"work", "check", "--date", "2024-05-01", "--json"});
    EXPECT_EQ(json.exit_code, 0) << json.err;
    EXPECT_EQ(json.out, "[]\n");
}

// A look-up that fails is a warning for its issue and a failure of the
// check: the issue is not counted as logged.
TEST_F(WorkCheck, FailedLookUpsAreNotCountedAsLogged) {
    const auto warning = [&](const std::string& id) {
        const std::string target =
            "/api/issues/" + id + "/timeTracking/workItems?fields=id,date&$top=100&$skip=0";
        return " WARN ov::ov::api: could not fetch work items for issue; skipping issue=" + id +
               " error=HTTP 404 from " + env.tracker.base_url() + target + ": gone\n";
    };
    struct Case {
        const char* name;
        std::vector<std::string> failing;
        std::vector<std::string> extra_args;
        std::string out;
        std::string error;
    };
    const Case cases[] = {
        {"some: the missing issues known, then the failure",
         {"GEN-2", "GEN-4"},
         {},
         "- GEN-5: Just before the start\n",
         "Error: could not check work items of 2 issue(s) for 2024-05-01: GEN-2, GEN-4\n"},
        {"every one: never that all are logged",
         {"GEN-1", "GEN-2", "GEN-3", "GEN-4", "GEN-5"},
         {},
         "",
         "Error: could not check work items of 5 issue(s) for 2024-05-01: GEN-1, GEN-2, GEN-3, GEN-4, "
         "GEN-5\n"},
        {"json: no list that would read as complete",
         {"GEN-1", "GEN-3"},
         {"--json"},
         "",
         "Error: could not check work items of 2 issue(s) for 2024-05-01: GEN-1, GEN-3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env.tracker.clear_scripts();
        std::string err;
        for (const std::string& id : c.failing) {
            env.tracker.script("GET", "/api/issues/" + id + "/timeTracking/workItems",
                               {fake::respond(404, "gone")});
            err += warning(id);
        }
        std::vector<std::string> args = {"work", "check", "--date", "2024-05-01"};
        args.insert(args.end(), c.extra_args.begin(), c.extra_args.end());
        const auto result = env.run(args, {.env = {{"NO_COLOR", "1"}}});
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(TrackerSession::without_timestamps(result.err), err + c.error);
    }
}

TEST_F(WorkCheck, MalformedDatesSendNothing) {
    struct Case {
        std::string date;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"2024-02-30", "input is out of range"},
        {"2023-02-29", "input is out of range"},
        {"2024-13-01", "input is out of range"},
        {"2024-2-3", "input contains invalid characters"},
        {"2024/05/01", "input contains invalid characters"},
        {" 2024-05-01", "input contains invalid characters"},
        {"2024-05-01 ", "trailing input"},
        {"2024-05", "premature end of input"},
        {"", "premature end of input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("--date '" + c.date + "'");
        const auto result = env.run({"work", "check", "--date", c.date});
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "Error: --date `" + c.date + "` not YYYY-MM-DD: " + c.reason + "\n");
    }
    EXPECT_TRUE(env.tracker.requests().empty());
}

TEST_F(WorkCheck, MissingTokenIsReportedBeforeTheDate) {
    test_support::write_file(env.instance("work"), "url: " + env.tracker.base_url() + "\n");
    const auto result = env.run({"work", "check", "--date", "2024-2-3"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "Error: url and token must be set; run 'ov auth login --base-url <url>'\n");
    EXPECT_TRUE(env.tracker.requests().empty());
}

TEST_F(WorkCheck, FailedListIsReportedWithItsContext) {
    env.tracker.script("GET", "/api/issues", {fake::respond(400, "bad query")});
    const auto result = env.run({"work", "check", "--date", "2024-05-01"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Error: check work items\n\nCaused by:\n    HTTP 400 from " +
                              env.tracker.base_url() + std::string(k_assigned_target) + ": bad query\n");
}

// Start of the local day that holds `now` at `offset` seconds east of UTC.
std::int64_t local_day_start_ms(std::time_t now, std::int64_t offset) {
    const std::int64_t local = static_cast<std::int64_t>(now) + offset;
    const std::int64_t day = local / 86'400 - (local % 86'400 < 0 ? 1 : 0);
    return (day * 86'400 - offset) * 1000;
}

// Without --date the window is today's local day, by the time zone the
// program runs in.
TEST(WorkCheckToday, WindowIsTheLocalDay) {
    struct Case {
        std::string tz;
        std::int64_t offset;
    };
    const std::vector<Case> cases = {
        {"UTC0", 0},
        {"XYZ-14", 14 * 3600},
        {"XYZ+12", -12 * 3600},
        {"XYZ-5:30", 5 * 3600 + 30 * 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("TZ=" + c.tz);
        // A run that straddles the local midnight is repeated once.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const std::int64_t start = local_day_start_ms(std::time(nullptr), c.offset);
            StoreAndTracker env(seed_with(fake::Json::array({
                issue("GEN-1", "At the start", {start}),
                issue("GEN-2", "At the end", {start + k_day_ms}),
            })));
            env.add_default("work");
            const auto result = env.run({"work", "check"}, {.env = {{"TZ", c.tz}}});
            if (local_day_start_ms(std::time(nullptr), c.offset) != start && attempt == 0) {
                continue;
            }
            EXPECT_EQ(result.exit_code, 0) << result.err;
            EXPECT_EQ(result.out, "- GEN-2: At the end\n");
            break;
        }
    }
}

TEST(WorkCheckToday, LabelOfTheSentence) {
    // Work logged at the start of today and of tomorrow (UTC): whichever of
    // the two days the run falls on, the issue has work in it.
    const std::int64_t today = local_day_start_ms(std::time(nullptr), 0);
    StoreAndTracker env(seed_with(fake::Json::array({issue("GEN-1", "Logged", {today, today + k_day_ms})})));
    env.add_default("work");
    const auto result = env.run({"work", "check"}, {.env = {{"TZ", "UTC0"}}});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "All issues have work logged for today.\n");
}

}  // namespace
