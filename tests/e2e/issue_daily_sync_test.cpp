// `ov issue daily-sync`: the steps in order, the dry-run preview, and a
// partial sync that lists what was done before it reports the failure.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "change_session.hpp"

namespace {

const std::string k_work =
    "POST /api/issues/DEMO-2/timeTracking/workItems?fields=date,duration(minutes),author(login),text";
const std::string k_comment = "POST /api/issues/DEMO-2/comments?fields=id,text";
const std::string k_state = "POST /api/issues/DEMO-2?fields=idReadable,customFields(name,value(name))";

std::string work(const std::string& minutes, const std::string& text) {
    return k_work + R"( {"duration":{"presentation":")" + minutes + R"(m"},"text":")" + text + R"("})";
}
std::string comment(const std::string& text) { return k_comment + R"( {"text":")" + text + R"("})"; }
std::string state(const std::string& name) {
    return k_state +
           R"( {"customFields":[{"name":"State","$type":"StateIssueCustomField","value":{"name":")" + name +
           R"("}}]})";
}

TEST(IssueDailySync, StepsAndOutput) {
    const std::vector<std::string> all = {"issue", "daily-sync", "DEMO-2", "--minutes", "30",   "--comment",
                                          "done",  "--work",     "coding", "--state",   "Fixed"};
    const auto quiet = [&] {
        std::vector<std::string> args = all;
        args.insert(args.begin(), "-q");
        return args;
    }();
    const ChangeCase cases[] = {
        {"everything",
         all,
         0,
         "Daily sync completed for DEMO-2.\n- logged 30 minutes\n- added comment\n- set state to Fixed\n",
         "",
         {work("30", "coding"), comment("done"), state("Fixed")}},
        {"quiet", quiet, 0, "", "", {work("30", "coding"), comment("done"), state("Fixed")}},
        {"the comment is the work text",
         {"issue", "daily-sync", "DEMO-2", "--comment", "done", "--minutes", "45"},
         0,
         "Daily sync completed for DEMO-2.\n- logged 45 minutes\n- added comment\n",
         "",
         {work("45", "done"), comment("done")}},
        {"state alone",
         {"issue", "daily-sync", "DEMO-2", "--state", "Open"},
         0,
         "Daily sync completed for DEMO-2.\n- set state to Open\n",
         "",
         {state("Open")}},
        {"zero minutes are no work",
         {"issue", "daily-sync", "DEMO-2", "--minutes", "0", "--work", "w"},
         1,
         "",
         "Error: nothing to do: provide --minutes, --comment, or --state\n"},
        {"nothing",
         {"issue", "daily-sync", "DEMO-2"},
         1,
         "",
         "Error: nothing to do: provide --minutes, --comment, or --state\n"},
        {"minutes without a text",
         {"issue", "daily-sync", "DEMO-2", "--minutes", "30"},
         1,
         "",
         "Error: work log requires --work or --comment when --minutes is set\n"},
        {"dry run",
         {"--dry-run", "issue", "daily-sync", "DEMO-2", "--minutes", "30", "--comment", "done"},
         0,
         "DRY-RUN: would run daily sync for DEMO-2:\n- log 30 minutes (done)\n- add comment: done\n"},
        {"dry run of everything",
         [&] {
             std::vector<std::string> args = all;
             args.push_back("--dry-run");
             return args;
         }(),
         0,
         "DRY-RUN: would run daily sync for DEMO-2:\n- log 30 minutes (coding)\n- add comment: done\n"
         "- set state to Fixed\n"},
        {"dry run checks nothing",
         {"--dry-run", "issue", "daily-sync", "DEMO-2", "--minutes", "30"},
         0,
         "DRY-RUN: would run daily sync for DEMO-2:\n- log 30 minutes ()\n"},
        {"dry run of nothing",
         {"--dry-run", "issue", "daily-sync", "DEMO-2"},
         0,
         "DRY-RUN: would run daily sync for DEMO-2:\n"},
        {"quiet dry run", {"-q", "--dry-run", "issue", "daily-sync", "DEMO-2", "--state", "Open"}, 0, ""},
    };
    for (const ChangeCase& c : cases) {
        TrackerSession session(fake::fixture("basic"));
        expect_change(session, c);
    }
}

TEST(IssueDailySync, APartialSyncListsTheStepsDoneThenFails) {
    const std::vector<std::string> all = {"issue",     "daily-sync", "DEMO-2",  "--minutes", "30",
                                          "--comment", "done",       "--state", "Gone"};
    const std::string state_error =
        "Error: HTTP 400 from {url}/api/issues/DEMO-2?fields=idReadable,customFields(name,value(name)): "
        R"({"error":"bad_request","error_description":"Unknown value {\"name\":\"Gone\"} for the field State"})"
        "\n";
    const std::vector<std::string> state_sent = {
        work("30", "done"), comment("done"), state("Gone"), k_projects_request,
        "GET /api/admin/projects/0-1/customFields?fields=$type,field(name)"
        "&$top=100&$skip=0"};
    struct Case {
        ChangeCase run;
        // A canned failure of the comment request, when set.
        bool comment_fails;
    };
    const Case cases[] = {
        {{"state fails", all, 1, "Partial sync for DEMO-2:\n- logged 30 minutes\n- added comment\n",
          state_error, state_sent},
         false},
        {{"quiet",
          [&] {
              std::vector<std::string> args = all;
              args.insert(args.begin(), "-q");
              return args;
          }(),
          1, "", state_error, state_sent},
         false},
        {{"comment fails: the state is left alone",
          all,
          1,
          "Partial sync for DEMO-2:\n- logged 30 minutes\n",
          "Error: HTTP 500 from {url}/api/issues/DEMO-2/comments?fields=id,text: down\n",
          {work("30", "done"), comment("done")}},
         true},
    };
    for (const Case& c : cases) {
        TrackerSession session(fake::fixture("basic"));
        if (c.comment_fails) {
            session.tracker.script("POST", "/api/issues/DEMO-2/comments", {fake::respond(500, "down")});
        }
        expect_change(session, c.run);
        // Steps done stay done.
        EXPECT_EQ(session.tracker.issue("DEMO-2").value().at("workItems").size(), 3U);
    }
}

TEST(IssueDailySync, AFirstStepFailurePrintsNoSteps) {
    TrackerSession session(fake::fixture("basic"));
    expect_change(session, {"unknown issue",
                            {"issue", "daily-sync", "DEMO-99", "--comment", "hi", "--state", "Open"},
                            1,
                            "",
                            "Error: HTTP 404 from {url}/api/issues/DEMO-99/comments?fields=id,text: "
                            R"({"error":"Not Found","error_description":"Issue with id DEMO-99 not found"})"
                            "\n",
                            {R"(POST /api/issues/DEMO-99/comments?fields=id,text {"text":"hi"})"}});
}

}  // namespace
