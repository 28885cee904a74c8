// `ov issue set-state` and `ov issue set-estimation`: the update with the
// usual field type, the second attempt with the project's own type after a
// 400, and the output in every mode.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "change_session.hpp"

namespace {

std::string state_post(const std::string& id, const std::string& type, const std::string& state) {
    return "POST /api/issues/" + id + "?fields=idReadable,customFields(name,value(name))" +
           R"( {"customFields":[{"name":"State","$type":")" + type + R"(","value":{"name":")" + state +
           R"("}}]})";
}

std::string estimation_post(const std::string& id, const std::string& type, const std::string& minutes) {
    return "POST /api/issues/" + id + "?fields=idReadable,customFields(name,value(presentation))" +
           R"( {"customFields":[{"name":"Estimation","$type":")" + type + R"(","value":{"presentation":")" +
           minutes + R"(m","$type":"PeriodValue"}}]})";
}

std::string settings_get(const std::string& project_id) {
    return "GET /api/admin/projects/" + project_id +
           "/customFields?fields=$type,field(name)&$top=100&$skip=0";
}

std::string envelope(const std::string& id, const std::string& action, const std::string& payload,
                     bool dry_run) {
    return "{\n  \"issue\": \"" + id + "\",\n  \"action\": \"" + action + "\",\n  " + payload +
           ",\n  \"dry_run\": " + (dry_run ? "true" : "false") + ",\n  \"ok\": true\n}\n";
}

TEST(IssueSetState, RequestsAndOutput) {
    const std::string done = state_post("DEMO-2", "StateIssueCustomField", "In Progress");
    const ChangeCase cases[] = {
        {"words joined",
         {"issue", "set-state", "DEMO-2", "In", "Progress"},
         0,
         "State updated for DEMO-2 -> In Progress.\n",
         "",
         {done}},
        {"quiet", {"-q", "issue", "set-state", "DEMO-2", "In Progress"}, 0, "", "", {done}},
        {"json",
         {"-q", "issue", "set-state", "--json", "DEMO-2", "In", "Progress"},
         0,
         envelope("DEMO-2", "set-state", R"("state": "In Progress")", false),
         "",
         {done}},
        {"dry run",
         {"--dry-run", "issue", "set-state", "DEMO-2", "Fixed"},
         0,
         "DRY-RUN: would set state of DEMO-2 to Fixed.\n"},
        {"dry run json",
         {"--dry-run", "issue", "set-state", "DEMO-2", " Fixed", "--json"},
         0,
         envelope("DEMO-2", "set-state", R"("state": " Fixed")", true)},
        {"blank state", {"issue", "set-state", "DEMO-2", " "}, 1, "", "Error: state value is required\n"},
        {"the project's own type after a 400",
         {"issue", "set-state", "OPS-1", "Done"},
         0,
         "State updated for OPS-1 -> Done.\n",
         "",
         {state_post("OPS-1", "StateIssueCustomField", "Done"), k_projects_request, settings_get("0-2"),
          state_post("OPS-1", "EnumIssueCustomField", "Done")}},
        {"a value the field does not know: the first 400",
         {"issue", "set-state", "DEMO-2", "Gone"},
         1,
         "",
         "Error: update state\n\nCaused by:\n    HTTP 400 from "
         "{url}/api/issues/DEMO-2?fields=idReadable,customFields(name,value(name)): "
         R"({"error":"bad_request","error_description":"Unknown value {\"name\":\"Gone\"} for the field State"})"
         "\n",
         {state_post("DEMO-2", "StateIssueCustomField", "Gone"), k_projects_request, settings_get("0-1")}},
        {"unknown issue: no look-up",
         {"issue", "set-state", "DEMO-99", "Open"},
         1,
         "",
         "Error: update state\n\nCaused by:\n    HTTP 404 from "
         "{url}/api/issues/DEMO-99?fields=idReadable,customFields(name,value(name)): "
         R"({"error":"Not Found","error_description":"Issue with id DEMO-99 not found"})"
         "\n",
         {state_post("DEMO-99", "StateIssueCustomField", "Open")}},
    };
    for (const ChangeCase& c : cases) {
        TrackerSession session(fake::fixture("basic"));
        expect_change(session, c);
    }
}

TEST(IssueSetState, FirstAnswersThatEndTheUpdate) {
    struct Case {
        const char* id;
        int status;
        std::vector<std::string> after_first;
    };
    const Case cases[] = {
        {"OPS-1", 500, {}},
        {"OPS1", 400, {}},
        {"-1", 400, {}},
        {"NOPE-1", 400, {k_projects_request}},
    };
    for (const Case& c : cases) {
        TrackerSession session(fake::fixture("basic"));
        session.tracker.script("POST", std::string("/api/issues/") + c.id, {fake::respond(c.status, "no")});
        std::vector<std::string> sent = {state_post(c.id, "StateIssueCustomField", "Done")};
        sent.insert(sent.end(), c.after_first.begin(), c.after_first.end());
        expect_change(session, {c.id,
                                {"issue", "set-state", "--", c.id, "Done"},
                                1,
                                "",
                                "Error: update state\n\nCaused by:\n    HTTP " + std::to_string(c.status) +
                                    " from {url}/api/issues/" + c.id +
                                    "?fields=idReadable,customFields(name,value(name)): no\n",
                                sent});
    }
}

TEST(IssueSetEstimation, RequestsAndOutput) {
    const std::string done = estimation_post("DEMO-2", "PeriodIssueCustomField", "90");
    const ChangeCase cases[] = {
        {"set",
         {"issue", "set-estimation", "DEMO-2", "90"},
         0,
         "Estimation updated for DEMO-2 -> 90 minutes.\n",
         "",
         {done}},
        {"quiet", {"-q", "issue", "set-estimation", "DEMO-2", "90"}, 0, "", "", {done}},
        {"json",
         {"issue", "set-estimation", "DEMO-2", "90", "--json"},
         0,
         envelope("DEMO-2", "set-estimation", R"("minutes": 90)", false),
         "",
         {done}},
        {"dry run",
         {"--dry-run", "issue", "set-estimation", "DEMO-2", "4294967295"},
         0,
         "DRY-RUN: would set estimation of DEMO-2 to 4294967295 minutes.\n"},
        {"quiet dry run json",
         {"-q", "--dry-run", "issue", "set-estimation", "DEMO-2", "5", "--json"},
         0,
         envelope("DEMO-2", "set-estimation", R"("minutes": 5)", true)},
        {"zero",
         {"issue", "set-estimation", "DEMO-2", "0"},
         1,
         "",
         "Error: minutes must be a positive integer\n"},
    };
    for (const ChangeCase& c : cases) {
        TrackerSession session(fake::fixture("basic"));
        expect_change(session, c);
    }
}

// The Estimation field is of the usual type: a 400 is not tried again.
TEST(IssueSetEstimation, A400WithTheUsualTypeIsTheAnswer) {
    TrackerSession session(fake::fixture("basic"));
    session.tracker.script("POST", "/api/issues/DEMO-2", {fake::respond(400, "refused")});
    expect_change(session,
                  {"400",
                   {"issue", "set-estimation", "DEMO-2", "30"},
                   1,
                   "",
                   "Error: update estimation\n\nCaused by:\n    HTTP 400 from "
                   "{url}/api/issues/DEMO-2?fields=idReadable,customFields(name,value(presentation)): "
                   "refused\n",
                   {estimation_post("DEMO-2", "PeriodIssueCustomField", "30"), k_projects_request,
                    settings_get("0-1")}});
}

}  // namespace
