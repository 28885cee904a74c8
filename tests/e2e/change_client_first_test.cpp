// The commands that change the tracker look at the configuration's url and
// token before their own arguments; `issue set-estimation` alone checks its
// minutes first.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "change_session.hpp"

namespace {

const std::string k_no_token = "Error: url and token must be set; run 'ov auth login --base-url <url>'\n";

TEST(ChangeCommands, UrlAndTokenBeforeArguments) {
    const ChangeCase cases[] = {
        {"create with an empty summary",
         {"issue", "create", "--project", "", "--summary", ""},
         1,
         "",
         k_no_token},
        {"create in dry run",
         {"--dry-run", "issue", "create", "--project", "A", "--summary", "S"},
         1,
         "",
         k_no_token},
        {"update without options", {"issue", "update", "DEMO-2"}, 1, "", k_no_token},
        {"delete asks nothing", {"issue", "delete", "DEMO-2"}, 1, "", k_no_token, {}, "y\n"},
        {"comment with an empty text", {"issue", "comment", "DEMO-2", ""}, 1, "", k_no_token},
        {"apply with a blank command", {"issue", "apply", "DEMO-2", "-c", " "}, 1, "", k_no_token},
        {"set-state with a blank state", {"issue", "set-state", "DEMO-2", " "}, 1, "", k_no_token},
        {"set-estimation", {"issue", "set-estimation", "DEMO-2", "5"}, 1, "", k_no_token},
        {"set-estimation checks its minutes first",
         {"issue", "set-estimation", "DEMO-2", "0"},
         1,
         "",
         "Error: minutes must be a positive integer\n"},
        {"daily-sync with nothing to do", {"issue", "daily-sync", "DEMO-2"}, 1, "", k_no_token},
        {"work add with an empty description", {"work", "add", "DEMO-2", "0", ""}, 1, "", k_no_token},
        {"work delete asks nothing", {"work", "delete", "DEMO-2", "115-1"}, 1, "", k_no_token, {}, "y\n"},
    };
    TrackerSession session(fake::fixture("basic"), {.token = ""});
    for (const ChangeCase& c : cases) {
        expect_change(session, c);
    }
}

}  // namespace
