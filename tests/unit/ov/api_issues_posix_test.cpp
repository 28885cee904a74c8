// Issue search, issue reads and inspection against the fake tracker.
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
using api_test::gets;
using api_test::regex_escape;
using api_test::Tracker;
using ov::models::Issue;

const std::string k_list_fields =
    "idReadable,summary,customFields(name,value(login,fullName,presentation,name)),assignee(fullName,login)";

std::string search(std::string_view encoded_query, std::string_view paging = "") {
    return "/api/issues?fields=" + k_list_fields + "&query=" + std::string(encoded_query) +
           std::string(paging);
}

std::string found_issue_sprints(std::string_view id) {
    return "/api/issues/" + std::string(id) +
           "/sprints?fields=id,name,isCurrent,start,finish,archived&$top=100&$skip=0";
}

std::string page(std::uint32_t skip) { return "&$top=100&$skip=" + std::to_string(skip); }

// GEN-1 ... GEN-{count}, each in "Sprint 2" of "GEN Board".
fake::Json generated(std::size_t count) {
    fake::Json seed = api_test::seed_with_board(3);
    fake::GenerateOptions options;
    options.sprint = "Sprint 2";
    fake::add_generated_issues(seed, count, options);
    return seed;
}

std::vector<std::string> ids(const std::vector<Issue>& issues) {
    return api_test::texts(issues, &Issue::idReadable);
}

std::vector<std::string> numbered(std::size_t first, std::size_t last) {
    std::vector<std::string> out;
    for (std::size_t n = first; n <= last; ++n) {
        out.push_back("GEN-" + std::to_string(n));
    }
    return out;
}

// Every search page, each followed by the sprint look-ups of its issues.
std::vector<std::string> expected_paged_requests(std::string_view query, std::size_t total,
                                                 const std::vector<std::uint32_t>& skips) {
    std::vector<std::string> targets;
    for (std::uint32_t skip : skips) {
        targets.push_back(search(query, page(skip)));
        for (std::size_t n = skip + 1; n <= std::min<std::size_t>(total, skip + 100); ++n) {
            targets.push_back(found_issue_sprints("GEN-" + std::to_string(n)));
        }
    }
    return gets(targets);
}

TEST(ApiIssueSearch, AllPagesUntilAShorterPage) {
    struct Case {
        std::size_t issues;
        std::vector<std::uint32_t> skips;
    };
    const std::vector<Case> cases = {
        {0, {0}}, {99, {0}}, {100, {0, 100}}, {200, {0, 100, 200}}, {250, {0, 100, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.issues) + " issues");
        Tracker tracker(generated(c.issues));
        const auto issues = ov::api::fetch_issues_all(tracker.client, "project: GEN", 100);
        ASSERT_TRUE(issues) << error_text(issues);
        EXPECT_EQ(ids(*issues), numbered(1, c.issues));
        for (const Issue& issue : *issues) {
            // Every field of the sprint, as its JSON forms write it.
            ASSERT_EQ(issue.sprints,
                      (std::vector<ov::models::Sprint>{{"109-2", "Sprint 2", false, 2000, 2500}}))
                << issue.idReadable;
        }
        EXPECT_EQ(tracker.take_requests(), expected_paged_requests("project%3A%20GEN", c.issues, c.skips));
    }
}

TEST(ApiIssueSearch, OtherPageSizesAdvanceByThePageSize) {
    Tracker tracker(generated(5));
    const auto issues = ov::api::fetch_issues_all(tracker.client, "project: GEN", 2);
    ASSERT_TRUE(issues) << error_text(issues);
    EXPECT_EQ(ids(*issues), numbered(1, 5));
    std::vector<std::string> searches;
    for (const std::string& line : tracker.take_requests()) {
        if (line.find("/sprints?") == std::string::npos) {
            searches.push_back(line);
        }
    }
    EXPECT_EQ(searches, gets({search("project%3A%20GEN", "&$top=2&$skip=0"),
                              search("project%3A%20GEN", "&$top=2&$skip=2"),
                              search("project%3A%20GEN", "&$top=2&$skip=4")}));
}

TEST(ApiIssueSearch, FailedPageFailsTheWholeSearch) {
    Tracker tracker(generated(150));
    tracker.fake.script("GET", search("project%3A%20GEN", page(100)), {fake::respond(400, "bad query")});
    const auto issues = ov::api::fetch_issues_all(tracker.client, "project: GEN", 100);
    EXPECT_EQ(error_text(issues),
              "HTTP 400 from " + tracker.url(search("project%3A%20GEN", page(100))) + ": bad query");
}

TEST(ApiIssueSearch, OnePageSendsOnlyTheGivenCounts) {
    struct Case {
        const char* name;
        std::optional<std::uint32_t> top;
        std::optional<std::uint32_t> skip;
        std::string paging;
        std::vector<std::string> ids;
    };
    const std::vector<Case> cases = {
        {"top and skip, top first", 2, 1, "&$top=2&$skip=1", {"GEN-2", "GEN-3"}},
        {"top alone", 3, std::nullopt, "&$top=3", {"GEN-1", "GEN-2", "GEN-3"}},
        {"skip alone", std::nullopt, 4, "&$skip=4", {"GEN-5"}},
        {"neither", std::nullopt, std::nullopt, "", numbered(1, 5)},
        {"zero top", 0, 0, "&$top=0&$skip=0", {}},
    };
    Tracker tracker(generated(5));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto issues = ov::api::fetch_issues_page(tracker.client, "project: GEN", c.top, c.skip);
        ASSERT_TRUE(issues) << error_text(issues);
        EXPECT_EQ(ids(*issues), c.ids);
        std::vector<std::string> expected = {search("project%3A%20GEN", c.paging)};
        for (const std::string& id : c.ids) {
            expected.push_back(found_issue_sprints(id));
        }
        EXPECT_EQ(tracker.take_requests(), gets(expected));
    }
}

TEST(ApiIssueSearch, DefaultAmountSendsNoCounts) {
    fake::Options options;
    options.default_top = 42;
    Tracker tracker(generated(50), options);
    const auto issues = ov::api::fetch_issues(tracker.client, "project: GEN");
    ASSERT_TRUE(issues) << error_text(issues);
    EXPECT_EQ(issues->size(), 42u);
    EXPECT_EQ(tracker.take_requests().front(), "GET " + search("project%3A%20GEN"));
}

TEST(ApiIssueSearch, QueryIsEncodedByteByByte) {
    Tracker tracker(generated(0));
    const auto issues = ov::api::fetch_issues(
        tracker.client, "project: {My Project} #Unresolved sort by: updated ~x_y-z.\xC3\xA9");
    EXPECT_TRUE(issues) << error_text(issues);
    EXPECT_EQ(
        tracker.take_requests(),
        gets({search(
            "project%3A%20%7BMy%20Project%7D%20%23Unresolved%20sort%20by%3A%20updated%20~x_y-z.%C3%A9")}));
}

TEST(ApiIssueSearch, IssuesKeepTheirFieldsAndTheTrackersOrder) {
    fake::Json seed = api_test::seed_with_board(1);
    seed["issues"] = {
        {{"idReadable", "GEN-7"},
         {"summary", "Seventh"},
         {"fields", {{"State", "Done"}, {"Assignee", "alice"}}}},
        {{"idReadable", "GEN-3"}, {"summary", "Third"}, {"fields", {{"State", "Open"}}}},
    };
    Tracker tracker(seed);
    const auto issues = ov::api::fetch_issues(tracker.client, "project: GEN");
    ASSERT_TRUE(issues) << error_text(issues);
    EXPECT_EQ(ids(*issues), (std::vector<std::string>{"GEN-7", "GEN-3"}));
    const auto& fields = issues->at(0).customFields;
    const auto state =
        std::find_if(fields.begin(), fields.end(), [](const auto& f) { return f.name == "State"; });
    ASSERT_NE(state, fields.end());
    EXPECT_EQ(state->value.at("name"), "Done");
    EXPECT_TRUE(issues->at(1).sprints.empty());
}

// Three issues in one or two sprints each.
fake::Json three_issues() {
    fake::Json seed = api_test::seed_with_board(2);
    seed["issues"] = {
        {{"idReadable", "GEN-1"}, {"summary", "One"}, {"sprints", {"Sprint 1"}}},
        {{"idReadable", "GEN-2"}, {"summary", "Two"}, {"sprints", {"Sprint 1", "Sprint 2"}}},
        {{"idReadable", "GEN-3"}, {"summary", "Three"}, {"sprints", {"Sprint 2"}}},
    };
    return seed;
}

std::vector<std::vector<std::string>> sprint_names(const std::vector<Issue>& issues) {
    std::vector<std::vector<std::string>> out;
    for (const Issue& issue : issues) {
        out.push_back(api_test::texts(issue.sprints, &ov::models::Sprint::name));
    }
    return out;
}

TEST(ApiIssueSearch, FailedSprintLookUpIsLoggedAndTolerated) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Tracker tracker(three_issues());
    tracker.fake.script("GET", found_issue_sprints("GEN-2"), {fake::respond(404, "no sprints here")});
    const auto search_once = [&] {
        api_test::run_logged(0, [&]() -> std::string {
            const auto issues = ov::api::fetch_issues(tracker.client, "project: GEN");
            if (!issues) {
                return error_text(issues);
            }
            const std::vector<std::vector<std::string>> expected = {{"Sprint 1"}, {}, {"Sprint 2"}};
            if (sprint_names(*issues) != expected) {
                return "sprints differ";
            }
            // Strictly one after the other, the failed one included.
            if (tracker.take_requests() !=
                gets({search("project%3A%20GEN"), found_issue_sprints("GEN-1"), found_issue_sprints("GEN-2"),
                      found_issue_sprints("GEN-3")})) {
                return "requests differ";
            }
            return "";
        });
    };
    const std::string warning = api_test::log_line_pattern(
        " WARN",
        regex_escape("could not fetch sprints for issue; continuing issue=GEN-2 error=HTTP 404 from ") +
            "http://127\\.0\\.0\\.1:[0-9]+" +
            regex_escape(found_issue_sprints("GEN-2") + ": no sprints here"));
    EXPECT_EXIT(search_once(), ::testing::ExitedWithCode(0), "^" + warning + "$");
}

TEST(ApiIssueSearch, PagesAreLoggedFromVerbosityOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        std::uint8_t verbose;
        std::string expected_log;
    };
    const std::vector<Case> cases = {
        {0, ""},
        {1, api_test::log_line_pattern(" INFO", "fetched issue page skip=0 page_size=100 page_len=100") +
                api_test::log_line_pattern(" INFO", "fetched issue page skip=100 page_size=100 page_len=0") +
                api_test::log_line_pattern(" INFO", "issue search complete total=100")},
    };
    Tracker tracker(generated(100));
    for (const Case& c : cases) {
        SCOPED_TRACE("verbose " + std::to_string(c.verbose));
        const auto search_all = [&] {
            api_test::run_logged(c.verbose, [&]() -> std::string {
                const auto issues = ov::api::fetch_issues_all(tracker.client, "project: GEN", 100);
                return issues ? "" : error_text(issues);
            });
        };
        EXPECT_EXIT(search_all(), ::testing::ExitedWithCode(0), "^" + c.expected_log + "$");
    }
}

fake::Json inspected_seed() {
    fake::Json seed = api_test::seed_with_board(2);
    seed["users"].push_back({{"id", "1-2"}, {"login", "bob"}, {"fullName", "Bob Builder"}});
    seed["issues"] = {
        {{"idReadable", "GEN-1"},
         {"summary", "Login fails"},
         {"description", "Steps below"},
         {"fields", {{"State", "Open"}, {"Assignee", "bob"}}},
         {"sprints", {"Sprint 2"}},
         {"comments", {{{"text", "Seen it too"}, {"author", "bob"}, {"created", 1000}, {"updated", 2000}}}},
         {"workItems", {{{"minutes", 90}, {"date", 3000}, {"text", "Debugging"}, {"author", "alice"}}}},
         {"links", {{{"type", "Relates"}, {"target", "GEN-2"}}}}},
        {{"idReadable", "GEN-2"}, {"summary", "Related one"}},
    };
    return seed;
}

std::string inspect_target(std::string_view id, std::string_view rest) {
    return "/api/issues/" + std::string(id) + std::string(rest);
}

const std::string k_issue_part =
    "?fields=idReadable,summary,description,"
    "customFields(name,value(login,fullName,presentation,name,minutes))";
// The sections are collections, each read from its first page on.
const std::string k_first_page = "&$top=100&$skip=0";
const std::string k_comments_part =
    "/comments?fields=id,created,updated,text,author(login,fullName)" + k_first_page;
const std::string k_work_part =
    "/timeTracking/workItems?fields=id,date,duration(minutes,presentation),author(login,fullName),text" +
    k_first_page;
const std::string k_sprints_part = "/sprints?fields=id,name,isCurrent,start,finish,archived" + k_first_page;
const std::string k_links_part =
    "/links?fields=linkType(name,localizedName,sourceToTarget,targetToSource,directed),"
    "issues(idReadable,summary)" +
    k_first_page;

std::vector<std::string> inspect_requests(std::string_view id) {
    return gets({inspect_target(id, k_issue_part), inspect_target(id, k_comments_part),
                 inspect_target(id, k_work_part), inspect_target(id, k_sprints_part),
                 inspect_target(id, k_links_part)});
}

TEST(ApiInspect, ReadsTheIssueAndEverySection) {
    Tracker tracker(inspected_seed());
    const auto report = ov::api::inspect_issue(tracker.client, "GEN-1");
    ASSERT_TRUE(report) << error_text(report);
    EXPECT_EQ(report->issue.idReadable, "GEN-1");
    EXPECT_EQ(report->issue.description, "Steps below");
    ASSERT_EQ(report->comments.size(), 1u);
    EXPECT_EQ(report->comments[0].text, "Seen it too");
    EXPECT_EQ(report->comments[0].author, (ov::models::Author{"bob", "Bob Builder"}));
    EXPECT_EQ(report->comments[0].created, 1000);
    ASSERT_EQ(report->workItems.size(), 1u);
    EXPECT_EQ(report->workItems[0].duration.minutes, 90);
    EXPECT_EQ(report->workItems[0].date, 3000);
    ASSERT_EQ(report->sprints.size(), 1u);
    EXPECT_EQ(report->sprints[0], (ov::models::Sprint{"109-2", "Sprint 2", false, 2000, 2500, false}));
    // The tracker lists every link type; only the one in use holds issues.
    std::vector<std::string> linked;
    for (const ov::models::IssueLink& link : report->links) {
        for (const Issue& other : link.issues) {
            linked.push_back(link.linkType.name + " " + other.idReadable + " " + other.summary);
        }
    }
    EXPECT_EQ(linked, (std::vector<std::string>{"Relates GEN-2 Related one"}));
    EXPECT_TRUE(report->warnings.empty());
    EXPECT_EQ(tracker.take_requests(), inspect_requests("GEN-1"));
}

TEST(ApiInspect, UsesTheIdAsGivenInEveryRequest) {
    Tracker tracker(inspected_seed());
    for (const char* part : {"", "/comments", "/timeTracking/workItems", "/sprints", "/links"}) {
        tracker.fake.script(
            "GET", std::string("/api/issues/gen%201") + part,
            {fake::respond_json(
                200, std::string(part).empty() ? fake::Json{{"idReadable", "GEN-1"}} : fake::Json::array())});
    }
    const auto report = ov::api::inspect_issue(tracker.client, "gen 1");
    ASSERT_TRUE(report) << error_text(report);
    EXPECT_EQ(report->issue.idReadable, "GEN-1");
    EXPECT_EQ(tracker.take_requests(), inspect_requests("gen%201"));
}

TEST(ApiInspect, MissingIssueFailsWithoutFurtherRequests) {
    Tracker tracker(inspected_seed());
    tracker.fake.script("GET", "/api/issues/GEN-404", {fake::respond(404, "no issue")});
    const auto report = ov::api::inspect_issue(tracker.client, "GEN-404");
    EXPECT_EQ(error_text(report),
              "HTTP 404 from " + tracker.url(inspect_target("GEN-404", k_issue_part)) + ": no issue");
    EXPECT_EQ(tracker.take_requests(), gets({inspect_target("GEN-404", k_issue_part)}));
}

TEST(ApiInspect, FailedSectionsBecomeWarningsInOrder) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> failing;  // path part, warning word
    };
    const std::vector<Case> cases = {
        {"links only", {{k_links_part, "links"}}},
        {"sprints only", {{k_sprints_part, "sprints"}}},
        {"every section",
         {{k_comments_part, "comments"},
          {k_work_part, "work items"},
          {k_sprints_part, "sprints"},
          {k_links_part, "links"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tracker tracker(inspected_seed());
        std::vector<std::string> expected_warnings;
        for (const auto& [part, word] : c.failing) {
            const std::string target = inspect_target("GEN-1", part);
            tracker.fake.script("GET", target, {fake::respond(403, word + " hidden")});
            expected_warnings.push_back(word + ": HTTP 403 from " + tracker.url(target) + ": " + word +
                                        " hidden");
        }
        const auto report = ov::api::inspect_issue(tracker.client, "GEN-1");
        ASSERT_TRUE(report) << error_text(report);
        EXPECT_EQ(report->warnings, expected_warnings);
        EXPECT_EQ(report->issue.summary, "Login fails");
        const auto failed = [&](const std::string& part) {
            return std::any_of(c.failing.begin(), c.failing.end(),
                               [&](const auto& f) { return f.first == part; });
        };
        EXPECT_EQ(report->comments.empty(), failed(k_comments_part));
        EXPECT_EQ(report->workItems.empty(), failed(k_work_part));
        EXPECT_EQ(report->sprints.empty(), failed(k_sprints_part));
        EXPECT_EQ(report->links.empty(), failed(k_links_part));
        EXPECT_EQ(tracker.take_requests(), inspect_requests("GEN-1"));
    }
}

TEST(ApiInspect, UndecodableSectionIsAWarningToo) {
    Tracker tracker(inspected_seed());
    const std::string target = inspect_target("GEN-1", k_comments_part);
    tracker.fake.script("GET", target, {fake::respond(200, "[{\"text\": \"no id\"}]")});
    const auto report = ov::api::inspect_issue(tracker.client, "GEN-1");
    ASSERT_TRUE(report) << error_text(report);
    EXPECT_EQ(report->warnings,
              (std::vector<std::string>{"comments: decode response from " + tracker.url(target) +
                                        ": missing field `id` at line 1 column 18"}));
}

TEST(ApiIssueReads, SprintsAndAttachmentsOfOneIssue) {
    fake::Json seed = inspected_seed();
    seed["issues"][1]["attachments"] = {{{"name", "log.txt"},
                                         {"content", "hello"},
                                         {"mimeType", "text/plain"},
                                         {"author", "alice"},
                                         {"created", 500}}};
    Tracker tracker(seed);

    const auto sprints = ov::api::list_issue_sprints(tracker.client, "GEN-1");
    ASSERT_TRUE(sprints) << error_text(sprints);
    EXPECT_EQ(*sprints, (std::vector<ov::models::Sprint>{{"109-2", "Sprint 2", false, 2000, 2500, false}}));

    const auto attachments = ov::api::list_attachments(tracker.client, "GEN-2");
    ASSERT_TRUE(attachments) << error_text(attachments);
    ASSERT_EQ(attachments->size(), 1u);
    EXPECT_EQ(attachments->at(0).name, "log.txt");
    EXPECT_EQ(attachments->at(0).size, 5);
    EXPECT_EQ(attachments->at(0).mimeType, "text/plain");
    EXPECT_EQ(attachments->at(0).author, (ov::models::Author{"alice", "Alice Archer"}));

    const auto missing = ov::api::list_attachments(tracker.client, "GEN 9/x");
    EXPECT_FALSE(missing);

    EXPECT_EQ(
        tracker.take_requests(),
        gets({"/api/issues/GEN-1/sprints?fields=id,name,isCurrent,start,finish,archived&$top=100&$skip=0",
              "/api/issues/GEN-2/attachments?fields=id,name,url,size,mimeType,created,author(login,fullName)"
              "&$top=100&$skip=0",
              "/api/issues/GEN%209%2Fx/attachments?fields=id,name,url,size,mimeType,created,"
              "author(login,fullName)&$top=100&$skip=0"}));
}

}  // namespace

namespace {

// GEN-1 with `count` comments, work items, sprints (of "GEN Board"),
// attachments and link groups (one undirected link type each, the last
// linking GEN-2); GEN-2 without any.
fake::Json crowded_seed(std::size_t count) {
    fake::Json seed = api_test::seed_with_board(count);
    seed["linkTypes"] = fake::Json::array();
    fake::Json issue = {{"idReadable", "GEN-1"}, {"summary", "Crowded"}, {"fields", {{"State", "Open"}}}};
    for (std::size_t n = 1; n <= count; ++n) {
        const std::string k = std::to_string(n);
        seed["linkTypes"].push_back({{"name", "L" + k}});
        issue["comments"].push_back(
            {{"id", "4-" + k}, {"text", "c" + k}, {"author", fake::k_login}, {"created", n}});
        issue["workItems"].push_back(
            {{"id", "115-" + k}, {"minutes", 5}, {"date", 7}, {"author", fake::k_login}});
        issue["sprints"].push_back("Sprint " + k);
        issue["attachments"].push_back(
            {{"id", "8-" + k}, {"name", "a" + k + ".txt"}, {"content", "x"}, {"author", fake::k_login}});
    }
    if (count > 0) {
        issue["links"] = {{{"type", "L" + std::to_string(count)}, {"target", "GEN-2"}}};
    }
    seed["issues"] = {issue, {{"idReadable", "GEN-2"}, {"summary", "Linked"}}};
    return seed;
}

// "GET {target}&$top=100&$skip={n}" for the pages that read `count` elements.
std::vector<std::string> pages_of(const std::string& target, std::size_t count) {
    std::vector<std::string> out;
    for (std::size_t skip = 0; skip <= count; skip += 100) {
        out.push_back("GET " + target + page(static_cast<std::uint32_t>(skip)));
    }
    return out;
}

std::vector<std::string> concat(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (auto& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// The tracker sends 42 elements of a collection read without $top: every
// section of one issue is read page by page, in order, and nothing is lost.
TEST(ApiIssueReads, EverySectionIsReadWholePageByPage) {
    const std::string base = "/api/issues/GEN-1";
    const std::string comments = base + "/comments?fields=id,created,updated,text,author(login,fullName)";
    const std::string work =
        base +
        "/timeTracking/workItems?fields=id,date,duration(minutes,presentation),author(login,fullName),text";
    const std::string sprints = base + "/sprints?fields=id,name,isCurrent,start,finish,archived";
    const std::string links =
        base +
        "/links?fields=linkType(name,localizedName,sourceToTarget,targetToSource,directed),"
        "issues(idReadable,summary)";
    const std::string attachments =
        base + "/attachments?fields=id,name,url,size,mimeType,created,author(login,fullName)";
    for (const std::size_t count : {0, 1, 100, 101, 250}) {
        SCOPED_TRACE(std::to_string(count) + " of each");
        Tracker tracker(crowded_seed(count));

        const auto report = ov::api::inspect_issue(tracker.client, "GEN-1");
        ASSERT_TRUE(report) << error_text(report);
        EXPECT_TRUE(report->warnings.empty());
        ASSERT_EQ(report->comments.size(), count);
        ASSERT_EQ(report->workItems.size(), count);
        ASSERT_EQ(report->sprints.size(), count);
        ASSERT_EQ(report->links.size(), count);
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_EQ(report->comments[i].text, "c" + std::to_string(i + 1));
            ASSERT_EQ(report->sprints[i].name, "Sprint " + std::to_string(i + 1));
            ASSERT_EQ(report->links[i].linkType.name, "L" + std::to_string(i + 1));
        }
        if (count > 0) {
            EXPECT_EQ(ids(report->links.back().issues), (std::vector<std::string>{"GEN-2"}));
        }
        EXPECT_EQ(tracker.take_requests(),
                  concat({gets({base + "?fields=idReadable,summary,description,"
                                       "customFields(name,value(login,fullName,presentation,name,minutes))"}),
                          pages_of(comments, count), pages_of(work, count), pages_of(sprints, count),
                          pages_of(links, count)}));

        const auto files = ov::api::list_attachments(tracker.client, "GEN-1");
        ASSERT_TRUE(files) << error_text(files);
        std::vector<std::string> expected_names;
        for (std::size_t n = 1; n <= count; ++n) {
            expected_names.push_back("a" + std::to_string(n) + ".txt");
        }
        EXPECT_EQ(api_test::texts(*files, &ov::models::Attachment::name), expected_names);
        EXPECT_EQ(tracker.take_requests(), pages_of(attachments, count));

        // The sprints of a found issue, too.
        const auto found = ov::api::fetch_issues_page(tracker.client, "GEN-1", 1, std::nullopt);
        ASSERT_TRUE(found) << error_text(found);
        ASSERT_EQ(ids(*found), (std::vector<std::string>{"GEN-1"}));
        EXPECT_EQ(found->at(0).sprints.size(), count);
        EXPECT_EQ(tracker.take_requests(),
                  concat({gets({search("GEN-1", "&$top=1")}), pages_of(sprints, count)}));
    }
}

// Trackers that do not page as asked: ignoring $skip, they send the first
// page again byte for byte, with one byte changed, or in reverse order; or
// their pages overlap by half and come round again (each bounded: after a
// few pages the collection ends). The issue search stops at the first page
// that brings no issue it has not had already, before any of that page's
// sprint look-ups; every section of an inspection becomes a warning, and
// the attachment list an error.
TEST(ApiIssueReads, RepeatedPageEndsTheRead) {
    const std::string base = "/api/issues/GEN-1";
    struct Case {
        const char* name;
        fake::Options options;
        std::uint32_t at;             // the $skip of the page that brings nothing new
        std::size_t search_requests;  // pages and sprint look-ups of the search
    };
    fake::Options same;
    same.ignore_skip = true;
    fake::Options varied = same;
    varied.varied_pages = 5;
    fake::Options reversed = same;
    reversed.reverse_every_second_page = true;
    reversed.answers_per_path = 5;
    fake::Options overlapping;
    overlapping.skip_as = [](std::int64_t skip) { return skip / 2 % 100; };
    overlapping.answers_per_path = 6;
    const std::vector<Case> cases = {
        {"the same bytes", same, 100, 2 + 100},
        {"one byte apart", varied, 100, 2 + 100},
        {"in reverse order", reversed, 100, 2 + 100},
        {"half over the page before, coming round", overlapping, 200, 3 + 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto repeated = [&](const Tracker& tracker, const std::string& target) {
            return "the tracker sent the same page again at $skip=" + std::to_string(c.at) + " of " +
                   tracker.url(target + page(c.at)) + "; it does not seem to honour $skip";
        };
        Tracker tracker(generated(150), c.options);
        const auto all = ov::api::fetch_issues_all(tracker.client, "#Unresolved", 100);
        EXPECT_EQ(error_text(all), repeated(tracker, search("%23Unresolved")));
        const auto sent = tracker.take_requests();
        EXPECT_EQ(sent.size(), c.search_requests);
        EXPECT_EQ(sent.empty() ? "" : sent.back(), "GET " + search("%23Unresolved", page(c.at)));

        Tracker crowded(crowded_seed(150), c.options);
        const auto report = ov::api::inspect_issue(crowded.client, "GEN-1");
        ASSERT_TRUE(report) << error_text(report);
        EXPECT_EQ(report->warnings,
                  (std::vector<std::string>{
                      "comments: " +
                          repeated(crowded,
                                   base + "/comments?fields=id,created,updated,text,author(login,fullName)"),
                      "work items: " +
                          repeated(crowded, base + "/timeTracking/workItems?fields=id,date,duration("
                                                   "minutes,presentation),author(login,fullName),text"),
                      "sprints: " +
                          repeated(crowded, base + "/sprints?fields=id,name,isCurrent,start,finish,archived"),
                      "links: " +
                          repeated(crowded, base + "/links?fields=linkType(name,localizedName,sourceToTarget,"
                                                   "targetToSource,directed),issues(idReadable,summary)"),
                  }));
        const auto files = ov::api::list_attachments(crowded.client, "GEN-1");
        EXPECT_EQ(
            error_text(files),
            repeated(crowded,
                     base + "/attachments?fields=id,name,url,size,mimeType,created,author(login,fullName)"));
    }
}

// Pages that overlap but each bring something new are read on to the end,
// the elements of the overlap twice, as the tracker sent them.
TEST(ApiIssueReads, OverlappingPagesThatBringNewElementsAreReadOn) {
    fake::Options overlapping;
    overlapping.skip_as = [](std::int64_t skip) { return skip * 9 / 10; };
    Tracker tracker(generated(150), overlapping);
    const auto all = ov::api::fetch_issues_all(tracker.client, "#Unresolved", 100);
    ASSERT_TRUE(all) << error_text(all);
    std::vector<std::string> expected = numbered(1, 100);
    const std::vector<std::string> second = numbered(91, 150);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(ids(*all), expected);
}

}  // namespace
