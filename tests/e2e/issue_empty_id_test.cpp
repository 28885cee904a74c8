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
    const ChangeCase cases[] = {
        {"update would create an issue", {"issue", "update", "", "--summary", "oops"}, 1, "", k_empty_id, {}},
        {"update, dry run", {"--dry-run", "issue", "update", " ", "--state", "Open"}, 1, "", k_empty_id, {}},
        {"delete, before the prompt", {"issue", "delete", ""}, 1, "", k_empty_id, {}},
        {"delete, dry run", {"--dry-run", "issue", "delete", "\t"}, 1, "", k_empty_id, {}},
        {"comment", {"issue", "comment", "", "hi"}, 1, "", k_empty_id, {}},
        {"comment, json", {"issue", "comment", "  ", "hi", "--json"}, 1, "", k_empty_id, {}},
        {"inspect", {"issue", "inspect", ""}, 1, "", k_empty_id, {}},
        {"apply, one id of several",
         {"issue", "apply", "DEMO-1", "", "--command", "tag x"},
         1,
         "",
         k_empty_id,
         {}},
        {"set-state", {"issue", "set-state", " ", "Open"}, 1, "", k_empty_id, {}},
        {"set-estimation", {"issue", "set-estimation", "", "30"}, 1, "", k_empty_id, {}},
        {"daily-sync", {"issue", "daily-sync", "", "--comment", "hi"}, 1, "", k_empty_id, {}},
        {"sprint show", {"issue", "sprint", "show", ""}, 1, "", k_empty_id, {}},
        {"sprint set, before the board and sprint look-ups",
         {"issue", "sprint", "set", "DEMO-1", " ", "--board", "Demo"},
         1,
         "",
         k_empty_id,
         {}},
        {"tag add", {"issue", "tag", "add", "", "wip"}, 1, "", k_empty_id, {}},
        {"tag remove", {"issue", "tag", "remove", "\u3000", "wip"}, 1, "", k_empty_id, {}},
        {"link, source", {"issue", "link", "", "DEMO-2"}, 1, "", k_empty_id, {}},
        {"link, target", {"issue", "link", "DEMO-1", ""}, 1, "", k_empty_target, {}},
        {"unlink, target",
         {"issue", "unlink", "DEMO-1", " ", "--type", "depends on"},
         1,
         "",
         k_empty_target,
         {}},
        {"attachment list", {"issue", "attachment", "list", ""}, 1, "", k_empty_id, {}},
        {"attachment add", {"issue", "attachment", "add", "", file}, 1, "", k_empty_id, {}},
        {"attachment get", {"issue", "attachment", "get", " ", "notes.txt"}, 1, "", k_empty_id, {}},
        {"attachment remove", {"issue", "attachment", "remove", "", "8-1"}, 1, "", k_empty_id, {}},
        {"work add", {"work", "add", "", "30", "fixed"}, 1, "", k_empty_id, {}},
        {"work list", {"work", "list", " "}, 1, "", k_empty_id, {}},
        {"work delete", {"work", "delete", "", "9-1", "--yes"}, 1, "", k_empty_id, {}},
        {"open", {"open", ""}, 1, "", k_empty_id, {}},
        {"open in a browser", {"open", "--browser", " "}, 1, "", k_empty_id, {}},
    };
    for (const ChangeCase& c : cases) {
        expect_change(session, c);
    }
}

}  // namespace
