// Every command that names issues refuses an empty or blank issue id before
// it sends anything: "/api/issues/{id}" with no id is the tracker's issue
// list, and a POST to it creates an issue.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tracker_session.hpp"

namespace {

const std::string k_empty_id = "Error: issue id must not be empty or blank\n";
const std::string k_empty_target = "Error: link target issue id must not be empty or blank\n";

TEST(EmptyIssueId, RefusedBeforeAnyRequest) {
    TrackerSession session(fake::fixture("basic"));
    const std::string file = (session.home / "notes.txt").string();
    test_support::write_file(file, "notes\n");
    // The id is empty in some cases and White_Space only in others.
    const CommandCase cases[] = {
        {"update would create an issue", {"issue", "update", "", "--summary", "oops"}, k_empty_id, {}},
        {"update, dry run", {"--dry-run", "issue", "update", " ", "--state", "Open"}, k_empty_id, {}},
        {"delete, before the prompt", {"issue", "delete", ""}, k_empty_id, {}},
        {"delete, dry run", {"--dry-run", "issue", "delete", "\t"}, k_empty_id, {}},
        {"comment", {"issue", "comment", "", "hi"}, k_empty_id, {}},
        {"comment, json", {"issue", "comment", "  ", "hi", "--json"}, k_empty_id, {}},
        {"inspect", {"issue", "inspect", ""}, k_empty_id, {}},
        {"apply, one id of several", {"issue", "apply", "DEMO-1", "", "--command", "tag x"}, k_empty_id, {}},
        {"set-state", {"issue", "set-state", " ", "Open"}, k_empty_id, {}},
        {"set-estimation", {"issue", "set-estimation", "", "30"}, k_empty_id, {}},
        {"daily-sync", {"issue", "daily-sync", "", "--comment", "hi"}, k_empty_id, {}},
        {"sprint show", {"issue", "sprint", "show", ""}, k_empty_id, {}},
        {"sprint set, before the board and sprint look-ups",
         {"issue", "sprint", "set", "DEMO-1", " ", "--board", "Demo"},
         k_empty_id,
         {}},
        {"tag add", {"issue", "tag", "add", "", "wip"}, k_empty_id, {}},
        {"tag remove", {"issue", "tag", "remove", "\u3000", "wip"}, k_empty_id, {}},
        {"link, source", {"issue", "link", "", "DEMO-2"}, k_empty_id, {}},
        {"link, target", {"issue", "link", "DEMO-1", ""}, k_empty_target, {}},
        {"unlink, target", {"issue", "unlink", "DEMO-1", " ", "--type", "depends on"}, k_empty_target, {}},
        {"attachment list", {"issue", "attachment", "list", ""}, k_empty_id, {}},
        {"attachment add", {"issue", "attachment", "add", "", file}, k_empty_id, {}},
        {"attachment get", {"issue", "attachment", "get", " ", "notes.txt"}, k_empty_id, {}},
        {"attachment remove", {"issue", "attachment", "remove", "", "8-1"}, k_empty_id, {}},
        {"work add", {"work", "add", "", "30", "fixed"}, k_empty_id, {}},
        {"work list", {"work", "list", " "}, k_empty_id, {}},
        {"work delete", {"work", "delete", "", "9-1", "--yes"}, k_empty_id, {}},
        {"open", {"open", ""}, k_empty_id, {}},
        {"open in a browser", {"open", "--browser", " "}, k_empty_id, {}},
    };
    for (const CommandCase& c : cases) {
        expect_failure(session, c);
    }
}

}  // namespace
