// `ov issue comment` and `ov issue apply`: joined words, checks, and the
// output in normal, quiet, dry-run and JSON modes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "change_session.hpp"

namespace {

const std::string k_post_comment = "POST /api/issues/DEMO-2/comments?fields=id,text";

std::string envelope(const std::string& text, bool dry_run) {
    return "{\n  \"issue\": \"DEMO-2\",\n  \"action\": \"comment\",\n  \"text\": \"" + text +
           "\",\n  \"dry_run\": " + (dry_run ? "true" : "false") + ",\n  \"ok\": true\n}\n";
}

TEST(IssueComment, RequestsAndOutput) {
    const ChangeCase cases[] = {
        {"words joined by one space",
         {"issue", "comment", "DEMO-2", "looks", "good  to", "me"},
         0,
         "Comment added to DEMO-2.\n",
         "",
         {k_post_comment + R"( {"text":"looks good  to me"})"}},
        {"quiet",
         {"-q", "issue", "comment", "DEMO-2", "ok"},
         0,
         "",
         "",
         {k_post_comment + R"( {"text":"ok"})"}},
        {"json",
         {"issue", "comment", "DEMO-2", "--json", "a", "b"},
         0,
         envelope("a b", false),
         "",
         {k_post_comment + R"( {"text":"a b"})"}},
        {"quiet json",
         {"-q", "issue", "comment", "DEMO-2", "--json", "x"},
         0,
         envelope("x", false),
         "",
         {k_post_comment + R"( {"text":"x"})"}},
        {"dry run",
         {"--dry-run", "issue", "comment", "DEMO-2", "hello", "world"},
         0,
         "DRY-RUN: would POST a comment to DEMO-2: hello world\n"},
        {"dry run json",
         {"--dry-run", "-q", "issue", "comment", "DEMO-2", "--json", "hi"},
         0,
         envelope("hi", true)},
        {"quiet dry run", {"--dry-run", "-q", "issue", "comment", "DEMO-2", "hi"}, 0, ""},
        {"empty text", {"issue", "comment", "DEMO-2", ""}, 1, "", "Error: comment text is required\n"},
        {"empty text in dry run",
         {"--dry-run", "issue", "comment", "DEMO-2", ""},
         1,
         "",
         "Error: comment text is required\n"},
        {"tracker refuses",
         {"issue", "comment", "DEMO-2", " "},
         1,
         "",
         "Error: add comment\n\nCaused by:\n    HTTP 400 from "
         "{url}/api/issues/DEMO-2/comments?fields=id,text: "
         R"({"error":"bad_request","error_description":"Comment text is empty"})"
         "\n",
         {k_post_comment + R"( {"text":" "})"}},
    };
    for (const ChangeCase& c : cases) {
        TrackerSession session(fake::fixture("basic"));
        expect_change(session, c);
    }
}

TEST(IssueApply, OneRequestForAllIssues) {
    const std::string sent =
        R"(POST /api/commands {"query":"tag x","issues":[{"idReadable":"DEMO-2"},{"idReadable":"OPS-1"}]})";
    const ChangeCase cases[] = {
        {"applied",
         {"issue", "apply", "DEMO-2", "OPS-1", "-c", "tag x"},
         0,
         "Applied `tag x` to DEMO-2, OPS-1.\n",
         "",
         {sent}},
        {"quiet", {"-q", "issue", "apply", "--command", "tag x", "DEMO-2", "OPS-1"}, 0, "", "", {sent}},
        {"command sent untrimmed",
         {"issue", "apply", "DEMO-2", "-c", " tag x "},
         0,
         "Applied ` tag x ` to DEMO-2.\n",
         "",
         {R"(POST /api/commands {"query":" tag x ","issues":[{"idReadable":"DEMO-2"}]})"}},
        {"dry run",
         {"--dry-run", "issue", "apply", "A-1", "A-2", "-c", "tag x"},
         0,
         "DRY-RUN: would POST /api/commands with `tag x` on 2 issue(s): A-1, A-2\n"},
        {"quiet dry run", {"--dry-run", "-q", "issue", "apply", "A-1", "-c", "tag x"}, 0, ""},
        {"blank command, also in dry run",
         {"--dry-run", "issue", "apply", "A-1", "-c", " \t"},
         1,
         "",
         "Error: --command is required\n"},
    };
    for (const ChangeCase& c : cases) {
        TrackerSession session(fake::fixture("basic"));
        expect_change(session, c);
    }
}

TEST(IssueApply, AFailureChangesNoIssue) {
    TrackerSession session(fake::fixture("basic"));
    expect_change(
        session,
        {"unknown state",
         {"issue", "apply", "DEMO-2", "OPS-1", "-c", "state Gone"},
         1,
         "",
         "Error: apply `state Gone`\n\nCaused by:\n    HTTP 400 from {url}/api/commands: "
         R"({"error":"bad_request","error_description":"Unknown State value: Gone"})"
         "\n",
         {R"(POST /api/commands {"query":"state Gone","issues":[{"idReadable":"DEMO-2"},{"idReadable":"OPS-1"}]})"}});
}

}  // namespace
