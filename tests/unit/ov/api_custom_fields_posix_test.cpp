// State and Estimation updates: the default type first, the project's own
// type once more only after a 400, and the first 400 whenever the look-up
// finds nothing better.
//
// POSIX only, as the fake tracker is: it finds a dropped connection through
// /proc.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "api_test_support.hpp"

namespace {

using api_test::error_text;
using api_test::Tracker;

TEST(ProjectShortFromIssueId, TextBeforeTheLastDash) {
    struct Case {
        const char* id;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"ABC-12", "ABC"},       {"A-B-7", "A-B"},      {"ABC-", "ABC"},
        {"ABC12", std::nullopt}, {"-12", std::nullopt}, {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(ov::api::project_short_from_issue_id(c.id), c.expected);
    }
}

// DEMO keeps its State as a state field, OPS as an enum field; both have an
// Estimation period field.
fake::Json seed() { return fake::fixture("basic"); }

const std::string k_demo_state = "/api/issues/DEMO-2?fields=idReadable,customFields(name,value(name))";
const std::string k_ops_state = "/api/issues/OPS-1?fields=idReadable,customFields(name,value(name))";

std::string state_body(const std::string& type, const std::string& state) {
    return R"({"customFields":[{"name":"State","$type":")" + type + R"(","value":{"name":")" + state +
           R"("}}]})";
}

// "METHOD target" of each request, with the body after POSTs.
std::vector<std::string> sent(Tracker& tracker) {
    std::vector<std::string> out;
    for (const fake::RecordedRequest& request : tracker.fake.requests()) {
        out.push_back(request.method + " " + request.target +
                      (request.method == "POST" ? " " + request.body : ""));
    }
    tracker.fake.clear_requests();
    return out;
}

// The name of the value of the issue's field `name` as the tracker holds it.
std::string value_name(const Tracker& tracker, const char* issue, const char* name) {
    const fake::Json doc = tracker.fake.issue(issue).value();
    for (const fake::Json& field : doc.at("customFields")) {
        if (field.at("name") == name) {
            return field.at("value").value("name", "");
        }
    }
    return "";
}

bool is_look_up(const std::string& line) { return line.starts_with("GET "); }

TEST(UpdateState, DefaultTypeThatFitsIsOnePost) {
    Tracker tracker(seed());
    ASSERT_EQ(error_text(ov::api::update_state(tracker.client, "DEMO-2", "Fixed")), "ok");
    EXPECT_EQ(sent(tracker), std::vector<std::string>{"POST " + k_demo_state + " " +
                                                      state_body("StateIssueCustomField", "Fixed")});
    EXPECT_EQ(value_name(tracker, "DEMO-2", "State"), "Fixed");
}

TEST(UpdateState, After400TheDiscoveredTypeIsSentOnce) {
    Tracker tracker(seed());
    ASSERT_EQ(error_text(ov::api::update_state(tracker.client, "OPS-1", "Done")), "ok");
    const auto lines = sent(tracker);
    ASSERT_GE(lines.size(), 3U);
    EXPECT_EQ(lines.front(), "POST " + k_ops_state + " " + state_body("StateIssueCustomField", "Done"));
    EXPECT_EQ(lines.back(), "POST " + k_ops_state + " " + state_body("EnumIssueCustomField", "Done"));
    EXPECT_EQ(lines[lines.size() - 2],
              "GET /api/admin/projects/0-2/customFields?fields=$type,field(name)&$top=100&$skip=0");
    EXPECT_TRUE(std::all_of(lines.begin() + 1, lines.end() - 1, is_look_up));
    EXPECT_EQ(value_name(tracker, "OPS-1", "State"), "Done");
}

TEST(UpdateState, FailuresThatEndWithTheFirstAnswer) {
    struct Case {
        const char* name;
        const char* issue;
        // The first POST's answer.
        int status;
        // Canned answers for the field settings of project 0-1, when any.
        std::optional<fake::Canned> settings;
        // Whether the project's field settings are read.
        bool settings_read;
    };
    const Case cases[] = {
        {"404 at once", "DEMO-2", 404, std::nullopt, false},
        {"500 at once", "DEMO-2", 500, std::nullopt, false},
        {"found type is the default", "DEMO-2", 400, std::nullopt, true},
        {"id without a dash", "DEMO2", 400, std::nullopt, false},
        {"id starting with its dash", "-2", 400, std::nullopt, false},
        {"unknown project", "NOPE-2", 400, std::nullopt, false},
        {"field settings fail", "DEMO-2", 400, fake::respond(404, "gone"), true},
        {"no State among the settings", "DEMO-2", 400,
         fake::respond(200, R"([{"field":{"name":"state"},"$type":"EnumProjectCustomField"}])"), true},
        {"type without the project ending", "DEMO-2", 400,
         fake::respond(200, R"([{"field":{"name":"State"},"$type":"EnumCustomField"}])"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tracker tracker(seed());
        const std::string path = std::string("/api/issues/") + c.issue;
        tracker.fake.script("POST", path, {fake::respond(c.status, "first")});
        if (c.settings) {
            tracker.fake.script("GET", "/api/admin/projects/0-1/customFields", {*c.settings});
        }
        const std::string target = path + "?fields=idReadable,customFields(name,value(name))";
        EXPECT_EQ(error_text(ov::api::update_state(tracker.client, c.issue, "Fixed")),
                  "HTTP " + std::to_string(c.status) + " from " + tracker.url(target) + ": first");
        const auto lines = sent(tracker);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "POST " + target + " " + state_body("StateIssueCustomField", "Fixed"));
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.starts_with("POST"); }),
                  1);
        const bool read = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
            return l.starts_with("GET /api/admin/projects/0-1/customFields");
        });
        EXPECT_EQ(read, c.settings_read);
    }
}

TEST(UpdateState, AFailingSecondAttemptReportsItsOwnError) {
    Tracker tracker(seed());
    tracker.fake.script("POST", "/api/issues/OPS-1",
                        {fake::respond(400, "first"), fake::respond(409, "second")});
    EXPECT_EQ(error_text(ov::api::update_state(tracker.client, "OPS-1", "Done")),
              "HTTP 409 from " + tracker.url(k_ops_state) + ": second");
}

TEST(UpdateEstimation, MinutesAsAPeriodAndOnlyTheFirstSettingOfTheName) {
    const std::string target = "/api/issues/DEMO-2?fields=idReadable,customFields(name,value(presentation))";
    Tracker tracker(seed());
    ASSERT_EQ(error_text(ov::api::update_estimation(tracker.client, "DEMO-2", 90)), "ok");
    EXPECT_EQ(sent(tracker), std::vector<std::string>{
                                 "POST " + target +
                                 R"( {"customFields":[{"name":"Estimation","$type":"PeriodIssueCustomField",)"
                                 R"("value":{"presentation":"90m","$type":"PeriodValue"}}]})"});

    // The first Estimation entry is not a project field type: the later one is never looked at.
    tracker.fake.script("POST", "/api/issues/DEMO-2", {fake::respond(400, "first")});
    tracker.fake.script("GET", "/api/admin/projects/0-1/customFields",
                        {fake::respond(200, R"([{"field":{"name":"Estimation"},"$type":"Odd"},
                                                {"field":{"name":"Estimation"},"$type":"OtherProjectCustomField"}])")});
    EXPECT_EQ(error_text(ov::api::update_estimation(tracker.client, "DEMO-2", 90)),
              "HTTP 400 from " + tracker.url(target) + ": first");
    const auto lines = sent(tracker);
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("POST"); }),
        1);
}

TEST(DiscoverIssueFieldType, TheProjectSuffixBecomesTheIssueSuffix) {
    struct Case {
        const char* name;
        const char* settings;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"enum", R"([{"field":{"name":"State"},"$type":"EnumProjectCustomField"}])", "EnumIssueCustomField"},
        {"suffix alone", R"([{"field":{"name":"State"},"$type":"ProjectCustomField"}])", "IssueCustomField"},
        {"entries without a name are passed over",
         R"([{"field":{}},{"field":{"name":1}},{"$type":"X"},{"field":{"name":"State"},"$type":"StateProjectCustomField"}])",
         "StateIssueCustomField"},
        {"type not a string", R"([{"field":{"name":"State"},"$type":7}])", std::nullopt},
        {"not a list", R"({"field":{"name":"State"}})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tracker tracker(seed());
        tracker.fake.script("GET", "/api/admin/projects/0-1/customFields", {fake::respond(200, c.settings)});
        EXPECT_EQ(ov::api::discover_issue_field_type(tracker.client, "DEMO-2", "State"), c.expected);
    }
}

}  // namespace
