// `ov work add` and `ov work delete`: requests, checks, the confirmation of
// a deletion and the outcome in every mode.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "change_session.hpp"

namespace {

const std::string k_add =
    "POST /api/issues/DEMO-2/timeTracking/workItems?fields=date,duration(minutes),author(login),text";
const std::string k_delete = "DELETE /api/issues/DEMO-2/timeTracking/workItems/115-1";
const std::string k_prompt = "Delete work item 115-1 from DEMO-2? [y/N] ";

std::string add_envelope(const std::string& description, bool dry_run) {
    return "{\n  \"issue\": \"DEMO-2\",\n  \"action\": \"work-add\",\n  \"minutes\": 30,\n  \"description\": "
           "\"" +
           description + "\",\n  \"dry_run\": " + (dry_run ? "true" : "false") + ",\n  \"ok\": true\n}\n";
}

std::string delete_envelope(bool dry_run, bool aborted) {
    return std::string(
               "{\n  \"issue\": \"DEMO-2\",\n  \"action\": \"work-delete\",\n  \"work_id\": \"115-1\",\n") +
           "  \"dry_run\": " + (dry_run ? "true" : "false") + ",\n  \"ok\": " + (aborted ? "false" : "true") +
           ",\n  \"aborted\": " + (aborted ? "true" : "false") + "\n}\n";
}

TEST(WorkAdd, RequestsAndOutput) {
    const std::string sent = k_add + R"( {"duration":{"presentation":"30m"},"text":"fixed the build"})";
    const ChangeCase cases[] = {
        {"added",
         {"work", "add", "DEMO-2", "30", "fixed", "the", "build"},
         0,
         "Work item added successfully.\n",
         "",
         {sent}},
        {"quiet", {"-q", "work", "add", "DEMO-2", "30", "fixed the build"}, 0, "", "", {sent}},
        {"json, also quiet",
         {"-q", "work", "add", "DEMO-2", "30", "fixed", "the build", "--json"},
         0,
         add_envelope("fixed the build", false),
         "",
         {sent}},
        {"blank description sent as typed",
         {"work", "add", "DEMO-2", "30", "  "},
         0,
         "Work item added successfully.\n",
         "",
         {k_add + R"( {"duration":{"presentation":"30m"},"text":"  "})"}},
        {"dry run",
         {"--dry-run", "work", "add", "DEMO-2", "30", "fixed", "the", "build"},
         0,
         "DRY-RUN: would log 30 minutes to DEMO-2 (fixed the build).\n"},
        {"quiet dry run", {"-q", "--dry-run", "work", "add", "DEMO-2", "30", "x"}, 0, ""},
        {"dry run json",
         {"-q", "--dry-run", "work", "add", "DEMO-2", "30", "x", "--json"},
         0,
         add_envelope("x", true)},
        {"description before minutes",
         {"work", "add", "DEMO-2", "0", ""},
         1,
         "",
         "Error: description is required\n"},
        {"zero minutes",
         {"work", "add", "DEMO-2", "0", "fixed"},
         1,
         "",
         "Error: minutes must be a positive integer\n"},
        {"unknown issue",
         {"work", "add", "DEMO 9", "30", "x"},
         1,
         "",
         "Error: add work item\n\nCaused by:\n    HTTP 404 from "
         "{url}/api/issues/DEMO%209/timeTracking/workItems"
         "?fields=date,duration(minutes),author(login),text: "
         R"({"error":"Not Found","error_description":"Issue with id DEMO 9 not found"})"
         "\n",
         {"POST /api/issues/DEMO%209/timeTracking/workItems?fields=date,duration(minutes),author(login),text"
          R"( {"duration":{"presentation":"30m"},"text":"x"})"}},
    };
    for (const ChangeCase& c : cases) {
        TrackerSession session(fake::fixture("basic"));
        expect_change(session, c);
    }
}

TEST(WorkDelete, AnswersAndModes) {
    const std::vector<std::string> ask = {"work", "delete", "DEMO-2", "115-1"};
    const auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = ask;
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    const std::string deleted = "Deleted work item 115-1 from DEMO-2.\n";
    const ChangeCase cases[] = {
        {"yes between blanks", ask, 0, k_prompt + deleted, "", {k_delete}, " YES \n"},
        {"y", ask, 0, k_prompt + deleted, "", {k_delete}, "y\n"},
        {"a line of spaces", ask, 0, k_prompt + "Aborted.\n", "", {}, "   \n"},
        {"no", ask, 0, k_prompt + "Aborted.\n", "", {}, "no\n"},
        {"end of input", ask, 0, k_prompt + "Aborted.\n"},
        {"quiet, declined", with({"-q"}), 0, k_prompt, "", {}, "n\n"},
        {"quiet, deleted", with({"-q"}), 0, k_prompt, "", {k_delete}, "y\n"},
        {"json, declined", with({"--json"}), 0, k_prompt + delete_envelope(false, true), "", {}, "n\n"},
        {"json, deleted",
         with({"--json"}),
         0,
         k_prompt + delete_envelope(false, false),
         "",
         {k_delete},
         "y\n"},
        {"--yes", with({"--yes"}), 0, deleted, "", {k_delete}, "n\n"},
        {"-y json", with({"-y", "--json"}), 0, delete_envelope(false, false), "", {k_delete}},
        {"dry run", with({"--dry-run"}), 0, "DRY-RUN: would delete work item 115-1 from DEMO-2.\n"},
        {"dry run json", with({"--dry-run", "--json", "-q"}), 0, delete_envelope(true, false)},
        {"quiet dry run", with({"--dry-run", "-q"}), 0, ""},
        {"unknown work item",
         {"work", "delete", "DEMO-2", "115 9", "-y"},
         1,
         "",
         "Error: delete work item 115 9\n\nCaused by:\n    HTTP 404 from "
         "{url}/api/issues/DEMO-2/timeTracking/workItems/115%209: "
         R"({"error":"Not Found","error_description":"Work item with id 115 9 not found"})"
         "\n",
         {"DELETE /api/issues/DEMO-2/timeTracking/workItems/115%209"}},
    };
    for (const ChangeCase& c : cases) {
        TrackerSession session(fake::fixture("basic"));
        expect_change(session, c);
        const bool gone = !c.sent.empty() && c.exit_code == 0;
        EXPECT_EQ(session.tracker.issue("DEMO-2").value().at("workItems").size(), gone ? 1U : 2U) << c.name;
    }
}

// No answer is not the answer no: a standard input that cannot be read
// fails the command, in every output mode, and nothing is deleted.
TEST(WorkDelete, UnreadableStandardInputFails) {
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "json" : "text");
        TrackerSession session(fake::fixture("basic"));
        std::vector<std::string> args = {"work", "delete", "DEMO-2", "115-1"};
        if (json) {
            args.push_back("--json");
        }
        const auto result = run_with_stdin_from(session, session.home.path(), args);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.out, k_prompt);
        EXPECT_EQ(result.err, "Error: read confirmation from stdin\n\nCaused by:\n    Is a directory\n");
        EXPECT_TRUE(session.tracker.requests().empty());
        EXPECT_EQ(session.tracker.issue("DEMO-2").value().at("workItems").size(), 2U);
    }
}

}  // namespace
