// Users, projects, boards and sprints against the fake tracker.
//
// POSIX only, as the fake tracker is: it finds a dropped connection through
// /proc.

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "api_test_support.hpp"

namespace {

using api_test::error_text;
using api_test::gets;
using api_test::Tracker;
using ov::models::BundleValue;
using ov::models::User;

constexpr std::string_view k_user_fields = "?fields=id,login,fullName,email,banned";
const std::string k_projects_target =
    "/api/admin/projects?fields=id,shortName,name,description,archived,"
    "leader(id,login,fullName,email,banned)&$top=100&$skip=0";
const std::string k_boards_target = "/api/agiles?fields=id,name&$top=100&$skip=0";

std::string sprint_page(std::string_view board_id, std::uint32_t skip) {
    return "/api/agiles/" + std::string(board_id) +
           "/sprints?fields=id,name,isCurrent,start,finish&$top=100&$skip=" + std::to_string(skip);
}

std::string field_settings(std::string_view project_id) {
    return "/api/admin/projects/" + std::string(project_id) +
           "/customFields?fields=field(name),bundle(values(name,description,isResolved))&$top=100&$skip=0";
}

fake::Json users_seed() {
    fake::Json seed = api_test::seed_with_board(0);
    seed["users"] = {
        {{"id", "1-1"},
         {"login", fake::k_login},
         {"fullName", "Alice Archer"},
         {"email", "alice@example.com"}},
        {{"id", "1-2"}, {"login", "bob"}, {"fullName", "Bob Builder"}, {"email", "bob@example.com"}},
        {{"id", "1-3"}, {"login", "carol"}, {"fullName", "Carol Cutter"}, {"banned", true}},
    };
    return seed;
}

std::vector<std::string> logins(const std::vector<User>& users) {
    return api_test::texts(users, &User::login);
}

TEST(ApiUsers, MeAndOneUserAreReadWithTheUserProjection) {
    Tracker tracker(users_seed());

    const auto me = ov::api::get_user_me(tracker.client);
    ASSERT_TRUE(me) << error_text(me);
    EXPECT_EQ(*me, (User{"1-1", "alice", "Alice Archer", "alice@example.com", false}));

    const auto carol = ov::api::get_user(tracker.client, "carol");
    ASSERT_TRUE(carol) << error_text(carol);
    EXPECT_EQ(*carol, (User{"1-3", "carol", "Carol Cutter", "", true}));

    EXPECT_EQ(tracker.take_requests(), gets({"/api/users/me" + std::string(k_user_fields),
                                             "/api/users/carol" + std::string(k_user_fields)}));
}

TEST(ApiUsers, LoginStaysOnePathSegment) {
    Tracker tracker(users_seed());
    const auto user = ov::api::get_user(tracker.client, "a b/c");
    EXPECT_FALSE(user);
    EXPECT_EQ(tracker.take_requests(), gets({"/api/users/a%20b%2Fc" + std::string(k_user_fields)}));
}

TEST(ApiUsers, ListSendsTopAndOnlyANonEmptyQuery) {
    struct Case {
        const char* name;
        std::optional<std::string> query;
        std::string expected_suffix;
    };
    const std::vector<Case> cases = {
        {"absent query", std::nullopt, ""},
        {"empty query", "", ""},
        {"spaces are sent untrimmed", "  ", "&query=%20%20"},
        {"space and colon encoded", "login: bob", "&query=login%3A%20bob"},
    };
    Tracker tracker(users_seed());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto users = ov::api::list_users(tracker.client, 50, c.query);
        EXPECT_TRUE(users) << error_text(users);
        EXPECT_EQ(tracker.take_requests(),
                  gets({"/api/users" + std::string(k_user_fields) + "&$top=50" + c.expected_suffix}));
    }
}

TEST(ApiUsers, ListKeepsTheTrackersOrderAndLimit) {
    Tracker tracker(users_seed());
    const auto all = ov::api::list_users(tracker.client, 50, std::nullopt);
    ASSERT_TRUE(all) << error_text(all);
    EXPECT_EQ(logins(*all), (std::vector<std::string>{"alice", "bob", "carol"}));

    const auto two = ov::api::list_users(tracker.client, 2, std::nullopt);
    ASSERT_TRUE(two) << error_text(two);
    EXPECT_EQ(logins(*two), (std::vector<std::string>{"alice", "bob"}));

    const auto largest = ov::api::list_users(tracker.client, std::numeric_limits<std::uint32_t>::max(), "");
    ASSERT_TRUE(largest) << error_text(largest);
    EXPECT_EQ(tracker.take_requests().back(),
              "GET /api/users" + std::string(k_user_fields) + "&$top=4294967295");
}

TEST(ApiProjects, ListReadsProjectsWithTheirLeaders) {
    Tracker tracker(fake::fixture("basic"));
    const auto projects = ov::api::list_projects(tracker.client);
    ASSERT_TRUE(projects) << error_text(projects);
    ASSERT_EQ(projects->size(), 2u);
    const ov::models::Project& ops = projects->at(1);
    EXPECT_EQ(ops.shortName, "OPS");
    EXPECT_EQ(ops.name, "Operations");
    EXPECT_EQ(ops.description, "");
    ASSERT_TRUE(ops.leader.has_value());
    EXPECT_EQ(ops.leader->login, "bob");
    EXPECT_EQ(tracker.take_requests(), gets({k_projects_target}));
}

TEST(ApiProjects, GetMatchesTheShortNameExactlyAndTakesTheFirst) {
    struct Case {
        const char* name;
        std::string short_name;
        std::string expected;  // the project's id, or the error text
    };
    const std::vector<Case> cases = {
        {"exact match", "ABC", "0-1"},
        {"second project", "XYZ", "0-3"},
        {"no case folding", "abc", "project 'abc' not found"},
        {"no trimming", "ABC ", "project 'ABC ' not found"},
        {"empty name", "", "project '' not found"},
    };
    const fake::Json projects = fake::Json::array({
        {{"id", "0-1"}, {"shortName", "ABC"}, {"$type", "Project"}},
        {{"id", "0-2"}, {"shortName", "ABC"}, {"$type", "Project"}},
        {{"id", "0-3"}, {"shortName", "XYZ"}, {"leader", nullptr}, {"$type", "Project"}},
    });
    Tracker tracker(users_seed());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tracker.fake.script("GET", k_projects_target, {fake::respond_json(200, projects)});
        const auto project = ov::api::get_project(tracker.client, c.short_name);
        EXPECT_EQ(project ? project->id : error_text(project), c.expected);
        EXPECT_EQ(tracker.take_requests(), gets({k_projects_target}));
    }
}

TEST(ApiProjects, RequestFailureIsReturnedUnchanged) {
    Tracker tracker(users_seed());
    tracker.fake.script("GET", k_projects_target, {fake::respond(403, "forbidden")});
    const auto project = ov::api::get_project(tracker.client, "GEN");
    ASSERT_FALSE(project);
    EXPECT_TRUE(std::holds_alternative<ov::api::ApiError::Client>(project.error().variant));
    EXPECT_EQ(error_text(project), "HTTP 403 from " + tracker.url(k_projects_target) + ": forbidden");
}

TEST(ApiProjects, StatesAreTheValuesOfTheStateField) {
    Tracker tracker(fake::fixture("basic"));
    const auto states = ov::api::list_project_states(tracker.client, "DEMO");
    ASSERT_TRUE(states) << error_text(states);
    EXPECT_EQ(*states, (std::vector<BundleValue>{
                           {"Open", "Not started yet", false},
                           {"In Progress", "Someone is on it", false},
                           {"Fixed", "Done, waiting for verification", true},
                           {"Verified", "Checked by QA", true},
                           {"Won't fix", "", true},
                       }));
    EXPECT_EQ(tracker.take_requests(), gets({k_projects_target, field_settings("0-1")}));
}

TEST(ApiProjects, StatesSearchTheFieldSettings) {
    struct Case {
        const char* name;
        fake::Json settings;
        std::vector<BundleValue> expected;
        std::string expected_error;  // "ok" when the read succeeds
    };
    const fake::Json open = {{"name", "Open"}, {"$type", "StateBundleElement"}};
    const fake::Json done = {{"name", "Done"}, {"description", nullptr}, {"isResolved", true}};
    const fake::Json priority = {{"field", {{"name", "Priority"}}},
                                 {"bundle", {{"values", {{{"name", "Major"}}}}}}};
    const std::vector<Case> cases = {
        {"no State field", fake::Json::array({priority}), {}, "ok"},
        {"no field settings at all", fake::Json::array(), {}, "ok"},
        {"State without values is passed over",
         fake::Json::array({{{"field", {{"name", "State"}}}, {"bundle", nullptr}},
                            {{"field", {{"name", "State"}}}, {"bundle", {{"values", {open, done}}}}}}),
         {{"Open", "", false}, {"Done", "", true}},
         "ok"},
        {"values that are no array are passed over",
         fake::Json::array({{{"field", {{"name", "State"}}}, {"bundle", {{"values", "Open"}}}},
                            {{"field", {{"name", "State"}}}, {"bundle", {{"values", {done}}}}}}),
         {{"Done", "", true}},
         "ok"},
        {"the name must be exactly State",
         fake::Json::array({{{"field", {{"name", "state"}}}, {"bundle", {{"values", {open}}}}},
                            {{"field", "State"}, {"bundle", {{"values", {open}}}}},
                            {{"field", {{"name", {"State"}}}}, {"bundle", {{"values", {open}}}}},
                            "State",
                            nullptr}),
         {},
         "ok"},
        {"the first State field with values wins",
         fake::Json::array({priority,
                            {{"field", {{"name", "State"}}}, {"bundle", {{"values", {done}}}}},
                            {{"field", {{"name", "State"}}}, {"bundle", {{"values", {open}}}}}}),
         {{"Done", "", true}},
         "ok"},
        {"a bare string value",
         fake::Json::array({{{"field", {{"name", "State"}}}, {"bundle", {{"values", {open, "Done"}}}}}}),
         {},
         "decode state value: invalid type: string \"Done\", expected struct BundleValue"},
        {"a null isResolved",
         fake::Json::array(
             {{{"field", {{"name", "State"}}}, {"bundle", {{"values", {{{"isResolved", nullptr}}}}}}}}),
         {},
         "decode state value: invalid type: null, expected a boolean"},
    };
    Tracker tracker(fake::fixture("basic"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tracker.fake.script("GET", field_settings("0-2"), {fake::respond_json(200, c.settings)});
        const auto states = ov::api::list_project_states(tracker.client, "OPS");
        EXPECT_EQ(error_text(states), c.expected_error);
        if (states) {
            EXPECT_EQ(*states, c.expected);
        }
        EXPECT_EQ(tracker.take_requests(), gets({k_projects_target, field_settings("0-2")}));
    }
}

TEST(ApiProjects, StatesOfAnUnknownProjectSendNoSecondRequest) {
    Tracker tracker(fake::fixture("basic"));
    const auto states = ov::api::list_project_states(tracker.client, "demo");
    EXPECT_EQ(error_text(states), "project 'demo' not found");
    EXPECT_EQ(tracker.take_requests(), gets({k_projects_target}));
}

TEST(ApiProjects, ProjectIdIsEncodedInTheFieldSettingsPath) {
    Tracker tracker(users_seed());
    tracker.fake.script(
        "GET", k_projects_target,
        {fake::respond_json(200, fake::Json::array({{{"id", "0 1/x"}, {"shortName", "GEN"}}}))});
    tracker.fake.script("GET", "/api/admin/projects/0%201%2Fx/customFields",
                        {fake::respond_json(200, fake::Json::array())});
    const auto states = ov::api::list_project_states(tracker.client, "GEN");
    EXPECT_EQ(error_text(states), "ok");
    EXPECT_EQ(tracker.take_requests(), gets({k_projects_target, field_settings("0%201%2Fx")}));
}

TEST(ApiSprints, BoardIsFoundByItsExactName) {
    struct Case {
        const char* name;
        std::string board;
        std::string expected;  // "ok" or the error text
    };
    const std::vector<Case> cases = {
        {"exact", "GEN Board", "ok"},
        {"other case", "gen board", "board 'gen board' not found"},
        {"trailing space", "GEN Board ", "board 'GEN Board ' not found"},
    };
    Tracker tracker(api_test::seed_with_board(3));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sprints = ov::api::list_sprints(tracker.client, c.board);
        EXPECT_EQ(error_text(sprints), c.expected);
        if (sprints) {
            ASSERT_EQ(sprints->size(), 3u);
            EXPECT_EQ(sprints->at(0), (ov::models::Sprint{"109-1", "Sprint 1", false, 1000, 1500, false}));
            EXPECT_EQ(tracker.take_requests(), gets({k_boards_target, sprint_page("108-1", 0)}));
        } else {
            EXPECT_TRUE(std::holds_alternative<ov::api::ApiError::BoardNotFound>(sprints.error().variant));
            EXPECT_EQ(tracker.take_requests(), gets({k_boards_target}));
        }
    }
}

TEST(ApiSprints, FirstOfTwoBoardsWithTheSameNameIsUsed) {
    Tracker tracker(api_test::seed_with_board(0));
    tracker.fake.script("GET", k_boards_target,
                        {fake::respond_json(200, fake::Json::array({{{"id", "b 1"}, {"name", "Twin"}},
                                                                    {{"id", "b2"}, {"name", "Twin"}}}))});
    tracker.fake.script("GET", "/api/agiles/b%201/sprints", {fake::respond_json(200, fake::Json::array())});
    const auto sprints = ov::api::list_sprints(tracker.client, "Twin");
    EXPECT_EQ(error_text(sprints), "ok");
    EXPECT_EQ(tracker.take_requests(), gets({k_boards_target, sprint_page("b%201", 0)}));
}

TEST(ApiSprints, PagesOfOneHundredUntilAShorterPage) {
    struct Case {
        std::size_t sprints;
        std::vector<std::uint32_t> skips;
    };
    const std::vector<Case> cases = {
        {0, {0}}, {99, {0}}, {100, {0, 100}}, {101, {0, 100}}, {250, {0, 100, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sprints) + " sprints");
        Tracker tracker(api_test::seed_with_board(c.sprints));
        const auto sprints = ov::api::fetch_all_sprints(tracker.client, "108-1");
        ASSERT_TRUE(sprints) << error_text(sprints);
        ASSERT_EQ(sprints->size(), c.sprints);
        for (std::size_t i = 0; i < sprints->size(); ++i) {
            ASSERT_EQ(sprints->at(i).name, "Sprint " + std::to_string(i + 1));
        }
        std::vector<std::string> expected;
        for (std::uint32_t skip : c.skips) {
            expected.push_back(sprint_page("108-1", skip));
        }
        EXPECT_EQ(tracker.take_requests(), gets(expected));
    }
}

TEST(ApiSprints, FailedPageFailsTheWholeRead) {
    Tracker tracker(api_test::seed_with_board(150));
    tracker.fake.script("GET", sprint_page("108-1", 100), {fake::respond(404, "board gone")});
    const auto sprints = ov::api::fetch_all_sprints(tracker.client, "108-1");
    EXPECT_EQ(error_text(sprints),
              "HTTP 404 from " + tracker.url(sprint_page("108-1", 100)) + ": board gone");
    EXPECT_EQ(tracker.take_requests(), gets({sprint_page("108-1", 0), sprint_page("108-1", 100)}));
}

TEST(ApiSprints, BoardIdIsEncoded) {
    Tracker tracker(api_test::seed_with_board(0));
    const auto sprints = ov::api::fetch_all_sprints(tracker.client, "108 1/2");
    EXPECT_FALSE(sprints);
    EXPECT_EQ(tracker.take_requests(), gets({sprint_page("108%201%2F2", 0)}));
}

TEST(ApiPaging, NextPageFollowsOnlyAFullPage) {
    struct Case {
        const char* name;
        std::uint32_t skip;
        std::uint32_t page_size;
        std::size_t page_len;
        std::optional<std::uint64_t> expected;
    };
    constexpr std::uint32_t k_max = std::numeric_limits<std::uint32_t>::max();
    const std::vector<Case> cases = {
        {"full first page", 0, 100, 100, 100},
        {"full later page", 200, 100, 100, 300},
        {"short page", 0, 100, 99, std::nullopt},
        {"empty page", 100, 100, 0, std::nullopt},
        {"more than asked for", 0, 100, 150, 100},
        {"page size zero cannot loop", 0, 0, 0, std::nullopt},
        {"offset beyond 32 bits is kept", k_max - 50, 100, 100, std::uint64_t{k_max} + 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ov::api::next_page_skip(c.skip, c.page_size, c.page_len), c.expected);
    }
}

}  // namespace
