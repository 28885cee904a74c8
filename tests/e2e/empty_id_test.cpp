// Work-item and attachment ids, logins and project short names are refused
// like issue ids when they are empty or blank, before anything is sent and
// before a dry run says what it would do: "…/workItems/{id}",
// "…/attachments/{id}" and "/api/users/{login}" without the id name the
// whole collection, and a DELETE of it would answer as if it had deleted
// the item.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tracker_session.hpp"

namespace {

// Where a command line below takes the id tried.
const std::string k_id = "{id}";

TEST(EmptyId, WorkItemAttachmentLoginAndProjectRefusedBeforeAnyRequest) {
    struct Command {
        const char* name;
        std::vector<std::string> args;
        std::string message;
    };
    const std::string work_item = "work item id must not be empty or blank";
    const std::string attachment = "attachment id must not be empty or blank";
    const std::string login = "login must not be empty or blank";
    const std::string project = "project short name must not be empty or blank";
    const std::vector<Command> commands = {
        {"work delete", {"work", "delete", "DEMO-1", k_id, "--yes"}, work_item},
        {"work delete, before the prompt", {"work", "delete", "DEMO-1", k_id}, work_item},
        {"work delete, dry run", {"--dry-run", "work", "delete", "DEMO-1", k_id}, work_item},
        {"work delete, the issue id checked first",
         {"work", "delete", k_id, k_id, "--yes"},
         "issue id must not be empty or blank"},
        {"attachment remove", {"issue", "attachment", "remove", "DEMO-1", k_id}, attachment},
        {"attachment remove, dry run",
         {"--dry-run", "issue", "attachment", "remove", "DEMO-1", k_id},
         attachment},
        {"user show", {"user", "show", k_id}, login},
        {"project show", {"project", "show", k_id}, project},
        {"project states", {"project", "states", k_id}, project},
    };
    const std::vector<std::pair<std::string, std::string>> ids = {
        {"empty", ""}, {"a space", " "}, {"an ideographic space", "\u3000"}};
    TrackerSession session(fake::fixture("basic"));
    for (const Command& command : commands) {
        for (const auto& [what, id] : ids) {
            const std::string name = std::string(command.name) + ", " + what;
            std::vector<std::string> args = command.args;
            std::replace(args.begin(), args.end(), k_id, id);
            expect_change(session, {name.c_str(), args, 1, "", "Error: " + command.message + "\n", {}});
        }
    }
}

}  // namespace
