// `ov issue delete`: the confirmation prompt and its answers, `--yes`,
// dry-run and quiet modes, and a failed deletion.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "change_session.hpp"

namespace {

const std::string k_prompt = "Delete issue DEMO-10? [y/N] ";
const std::string k_delete = "DELETE /api/issues/DEMO-10";

TEST(IssueDelete, AnswersToThePrompt) {
    struct Answer {
        const char* name;
        std::optional<std::string> input;
        bool deletes;
    };
    const Answer answers[] = {
        {"y", "y\n", true},
        {"YES", "YES\n", true},
        {"yes between blanks", " yes \n", true},
        {"Y and a carriage return", "Y\r\n", true},
        {"y at end of input", "y", true},
        {"only the first line counts", "n\ny\n", false},
        {"n", "n\n", false},
        {"yep", "yep\n", false},
        {"empty line", "\n", false},
        {"end of input", std::nullopt, false},
    };
    for (const Answer& a : answers) {
        for (const bool quiet : {false, true}) {
            TrackerSession session(fake::fixture("basic"));
            std::vector<std::string> args = {"issue", "delete", "DEMO-10"};
            if (quiet) {
                args.insert(args.begin(), "-q");
            }
            const std::string done = a.deletes ? (quiet ? "" : "Deleted issue DEMO-10.\n") : "Aborted.\n";
            const std::string name = std::string(a.name) + (quiet ? ", quiet" : "");
            expect_change(
                session,
                {name.c_str(), args, 0, k_prompt + done, "",
                 a.deletes ? std::vector<std::string>{k_delete} : std::vector<std::string>{}, a.input});
            EXPECT_EQ(session.tracker.issue("DEMO-10").has_value(), !a.deletes) << name;
        }
    }
}

TEST(IssueDelete, WithoutAPrompt) {
    const ChangeCase cases[] = {
        {"--yes",
         {"issue", "delete", "DEMO-10", "--yes"},
         0,
         "Deleted issue DEMO-10.\n",
         "",
         {k_delete},
         "n\n"},
        {"-y quiet", {"-q", "issue", "delete", "-y", "DEMO-10"}, 0, "", "", {k_delete}},
        {"dry run",
         {"--dry-run", "issue", "delete", "DEMO-10"},
         0,
         "DRY-RUN: would DELETE /api/issues/DEMO-10\n"},
        {"quiet dry run", {"--dry-run", "-q", "issue", "delete", "DEMO-10", "--yes"}, 0, ""},
        {"unknown issue",
         {"issue", "delete", "DEMO 99", "-y"},
         1,
         "",
         "Error: delete DEMO 99\n\nCaused by:\n    HTTP 404 from {url}/api/issues/DEMO%2099: "
         R"({"error":"Not Found","error_description":"Issue with id DEMO 99 not found"})"
         "\n",
         {"DELETE /api/issues/DEMO%2099"}},
    };
    for (const ChangeCase& c : cases) {
        TrackerSession session(fake::fixture("basic"));
        expect_change(session, c);
    }
}

// Standard input that never ends: a command that read it would hang.
TEST(IssueDelete, YesAndDryRunReadNothing) {
    for (const char* flag : {"--yes", "--dry-run"}) {
        SCOPED_TRACE(flag);
        TrackerSession session(fake::fixture("basic"));
        const auto result = test_support::run_ov(
            {"--config", session.config_file().string(), "issue", "delete", "DEMO-10", flag},
            {.home = session.home.path(),
             .stdin_text = "y\n",
             .stdin_after = "never printed",
             .timeout = std::chrono::seconds(20)});
        EXPECT_FALSE(result.timed_out);
        EXPECT_EQ(result.exit_code, 0) << result.err;
    }
}

// A closed standard input is a no, not an error.
TEST(IssueDelete, ClosedStandardInputAborts) {
    TrackerSession session(fake::fixture("basic"));
    const auto result =
        test_support::run_process("/bin/sh",
                                  {"-c", "exec \"$0\" \"$@\" <&-", test_support::ov_binary().string(),
                                   "--config", session.config_file().string(), "issue", "delete", "DEMO-10"},
                                  {.home = session.home.path()});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, k_prompt + "Aborted.\n");
    EXPECT_TRUE(session.tracker.requests().empty());
}

// No answer is not the answer no: a standard input that cannot be read
// fails the command, and nothing is deleted.
TEST(IssueDelete, UnreadableStandardInputFails) {
    TrackerSession session(fake::fixture("basic"));
    const auto result = run_with_stdin_from(session, session.home.path(), {"issue", "delete", "DEMO-10"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, k_prompt);
    EXPECT_EQ(result.err, "Error: read confirmation from stdin\n\nCaused by:\n    Is a directory\n");
    EXPECT_TRUE(session.tracker.requests().empty());
    EXPECT_TRUE(session.tracker.issue("DEMO-10").has_value());
}

}  // namespace
