// The fake tracker's subtle parts: paging, scripting, broken answers, the
// custom-field type check, all-or-nothing commands and the search terms the
// client sends.
//
// POSIX only, as the fake tracker is: it finds a dropped connection through
// /proc.

#include <gtest/gtest.h>
#include <httplib.h>

#include <fake_tracker/fake_tracker.hpp>

namespace {

constexpr std::int64_t k_now = 1'717'243'200'000;  // 2024-06-01 12:00 UTC
constexpr const char* k_issue_fields = "idReadable";

httplib::Headers auth(std::string_view token = fake::k_token) {
    return {{"Authorization", "Bearer " + std::string(token)}, {"Accept", "application/json"}};
}

std::uint16_t started(fake::FakeTracker& tracker) {
    tracker.start();
    return tracker.port();
}

// A started tracker with a fixed clock, and a client of it.
struct Running {
    explicit Running(const fake::Json& seed)
        : tracker(seed, fake::Options{.now_ms = k_now}), client("127.0.0.1", started(tracker)) {
        client.set_url_encode(false);
        client.set_read_timeout(5);
        client.set_connection_timeout(5);
    }

    httplib::Result get(const std::string& target, std::string_view token = fake::k_token) {
        return client.Get(target, auth(token));
    }
    httplib::Result post(const std::string& target, const fake::Json& body) {
        return client.Post(target, auth(), body.dump(), "application/json");
    }
    // The readable ids of a JSON list of issues, or a description of the failure.
    std::vector<std::string> ids(const std::string& target) {
        auto res = get(target);
        if (!res || res->status != 200) {
            return {"request failed: " +
                    (res ? std::to_string(res->status) + " " + res->body : std::string("-"))};
        }
        std::vector<std::string> found;
        for (const auto& issue : fake::Json::parse(res->body)) {
            found.push_back(issue.at("idReadable").get<std::string>());
        }
        return found;
    }

    fake::FakeTracker tracker;
    httplib::Client client;
};

std::string search_target(const std::string& encoded_query, const std::string& paging = "") {
    return std::string("/api/issues?fields=") + k_issue_fields + "&query=" + encoded_query + paging;
}

TEST(FakeTrackerPaging, PagesOfTheSearchEndWhereTheIssuesEnd) {
    struct Case {
        const char* name;
        std::size_t issues;
        const char* paging;
        std::size_t expected;
        const char* first;
    };
    const Case cases[] = {
        {"first full page", 200, "&$top=100&$skip=0", 100, "GEN-1"},
        {"second full page", 200, "&$top=100&$skip=100", 100, "GEN-101"},
        {"page after the last", 200, "&$top=100&$skip=200", 0, nullptr},
        {"short last page", 250, "&$top=100&$skip=200", 50, "GEN-201"},
        {"exactly one page", 100, "&$top=100", 100, "GEN-1"},
        {"no $top: the tracker's default", 100, "", 42, "GEN-1"},
        {"$top -1: everything", 100, "&$top=-1", 100, "GEN-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Running fake(fake::generated_seed(c.issues));
        auto found = fake.ids(search_target("%23Unresolved%20for%3Ame", c.paging));
        ASSERT_EQ(found.size(), c.expected) << (found.empty() ? "" : found.front());
        if (c.first != nullptr) {
            EXPECT_EQ(found.front(), c.first);
        }
    }
}

// Every collection sends its first 42 elements without $top, as the real
// tracker does, so a client that does not page is caught; with ignore_skip
// every page starts at the first element.
TEST(FakeTrackerPaging, EveryCollectionHasTheDefaultPageAndCanIgnoreSkip) {
    auto seed = fake::minimal_seed();
    auto& fields = seed["projects"][0]["fields"];
    fake::Json issue = {{"idReadable", "GEN-1"}, {"summary", "Busy"}};
    for (int n = 1; n <= 50; ++n) {
        const std::string k = std::to_string(n);
        seed["projects"].push_back({{"shortName", "P" + k}});
        seed["boards"].push_back({{"name", "B" + k}});
        seed["users"].push_back({{"login", "user" + k}});
        seed["boards"][0]["sprints"].push_back({{"name", "Extra " + k}});
        fields.push_back({{"name", "F" + k}, {"$type", "SimpleProjectCustomField"}});
        issue["comments"].push_back({{"text", "c" + k}});
        issue["workItems"].push_back({{"minutes", n}});
        issue["attachments"].push_back({{"name", "a" + k}, {"content", "x"}});
        issue["sprints"].push_back("Extra " + k);
    }
    seed["issues"] = {issue};
    const std::vector<std::string> paths = {
        "/api/admin/projects?fields=id",
        "/api/agiles?fields=id",
        "/api/users?fields=id",
        "/api/admin/projects/0-1/customFields?fields=id",
        "/api/agiles/108-1/sprints?fields=id",
        "/api/issues/GEN-1/comments?fields=id",
        "/api/issues/GEN-1/timeTracking/workItems?fields=id",
        "/api/issues/GEN-1/attachments?fields=id",
        "/api/issues/GEN-1/sprints?fields=id",
    };
    Running fake(seed);
    fake::FakeTracker skipless(seed, fake::Options{.now_ms = k_now, .default_top = 42, .ignore_skip = true});
    httplib::Client skipless_client("127.0.0.1", started(skipless));
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        auto whole = fake.get(path + "&$top=-1");
        auto first = fake.get(path);
        auto later = skipless_client.Get(path + "&$top=5&$skip=10", auth());
        ASSERT_TRUE(whole && first && later);
        const auto all = fake::Json::parse(whole->body);
        ASSERT_GE(all.size(), 50U);
        EXPECT_EQ(fake::Json::parse(first->body).size(), 42U);
        const auto page = fake::Json::parse(later->body);
        ASSERT_EQ(page.size(), 5U);
        EXPECT_EQ(page[0], all[0]);
    }
}

TEST(FakeTrackerPaging, SprintsOfABoardArePaged) {
    auto seed = fake::minimal_seed();
    auto& sprints = seed["boards"][0]["sprints"];
    while (sprints.size() < 100) {
        sprints.push_back({{"name", "Extra " + std::to_string(sprints.size())}});
    }
    Running fake(seed);
    auto page = [&](int skip) {
        auto res =
            fake.get("/api/agiles/108-1/sprints?fields=id,name&$top=100&$skip=" + std::to_string(skip));
        return res ? fake::Json::parse(res->body).size() : 999;
    };
    EXPECT_EQ(page(0), 100u);
    EXPECT_EQ(page(100), 0u);
}

// With varied_pages, each collection answer differs from the one before it
// at its path in one byte and means the same; after that many it is empty.
TEST(FakeTrackerPaging, VariedPagesDifferInOneByteThenEnd) {
    fake::FakeTracker tracker(fake::generated_seed(3),
                              fake::Options{.now_ms = k_now, .ignore_skip = true, .varied_pages = 3});
    httplib::Client client("127.0.0.1", started(tracker));
    const auto body = [&](const std::string& target) {
        auto res = client.Get(target, auth());
        return res ? res->body : std::string("no answer");
    };
    const std::string target = search_target("%23Unresolved", "&$top=2&$skip=");
    const std::string first = body(target + "0");
    const std::string second = body(target + "2");
    // Another path counts on its own.
    const std::string other = body("/api/agiles?fields=id,name");
    const std::string third = body(target + "4");
    const std::string fourth = body(target + "6");

    ASSERT_EQ(first.size(), second.size());
    EXPECT_NE(first, second);
    EXPECT_EQ(first.substr(1), second.substr(1));
    EXPECT_EQ(fake::Json::parse(first), fake::Json::parse(second));
    EXPECT_EQ(fake::Json::parse(first).size(), 2U);
    EXPECT_EQ(other.substr(1), R"([{"id":"108-1","name":"GEN Board","$type":"Agile"}])");
    EXPECT_EQ(third, first);
    EXPECT_EQ(fourth, "[]");
}

// The hostile pagings: $skip taken as skip_as gives it, every second answer
// at a path in reverse order, and after answers_per_path answers at a path
// an empty collection there.
TEST(FakeTrackerPaging, SkipAsReversedPagesAndAnswersPerPath) {
    fake::FakeTracker tracker(fake::generated_seed(6),
                              fake::Options{.now_ms = k_now,
                                            .skip_as = [](std::int64_t skip) { return skip / 2; },
                                            .reverse_every_second_page = true,
                                            .answers_per_path = 3});
    httplib::Client client("127.0.0.1", started(tracker));
    const auto ids = [&](const std::string& target) {
        std::vector<std::string> found;
        auto res = client.Get(target, auth());
        if (!res || res->status != 200) {
            return std::vector<std::string>{"request failed"};
        }
        for (const auto& issue : fake::Json::parse(res->body)) {
            found.push_back(issue.at("idReadable").get<std::string>());
        }
        return found;
    };
    const std::string target = search_target("%23Unresolved", "&$top=2&$skip=");
    using Ids = std::vector<std::string>;
    EXPECT_EQ(ids(target + "2"), (Ids{"GEN-2", "GEN-3"}));
    EXPECT_EQ(ids(target + "4"), (Ids{"GEN-4", "GEN-3"}));
    EXPECT_EQ(ids(target + "0"), (Ids{"GEN-1", "GEN-2"}));
    EXPECT_EQ(ids(target + "0"), Ids{});
}

TEST(FakeTrackerScripts, CannedAnswersComeFirstThenTheModel) {
    Running fake(fake::fixture("basic"));
    const std::string target = "/api/users/me?fields=login";
    fake.tracker.script("GET", "/api/users/me", {fake::respond(503, "busy"), fake::respond(502, "")});
    fake.tracker.script("GET", "/api/users/bob", {fake::respond(404, "{}")});

    auto first = fake.get(target);
    auto second = fake.get(target);
    auto third = fake.get(target);
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->status, 503);
    EXPECT_EQ(first->body, "busy");
    EXPECT_EQ(second->status, 502);
    EXPECT_EQ(third->status, 200);
    EXPECT_EQ(fake::Json::parse(third->body).at("login"), "alice");
    // The other path's script is untouched by these requests.
    EXPECT_EQ(fake.tracker.pending_scripts(), 1u);

    auto recorded = fake.tracker.requests();
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[0].target, target);
    EXPECT_EQ(recorded[0].path, "/api/users/me");
    EXPECT_EQ(recorded[0].query, "fields=login");
    EXPECT_EQ(recorded[0].header("authorization"), "Bearer " + std::string(fake::k_token));
    fake.tracker.clear_requests();
    EXPECT_TRUE(fake.tracker.requests().empty());
}

TEST(FakeTrackerScripts, ATargetWithAQueryMatchesOnlyThatQuery) {
    Running fake(fake::fixture("basic"));
    fake.tracker.script("GET", "/api/users/me?fields=id", {fake::respond(500, "")});
    auto other = fake.get("/api/users/me?fields=login");
    auto scripted = fake.get("/api/users/me?fields=id");
    ASSERT_TRUE(other && scripted);
    EXPECT_EQ(other->status, 200);
    EXPECT_EQ(scripted->status, 500);
}

TEST(FakeTrackerScripts, RecordsTheRawQueryAndDecodesParameters) {
    Running fake(fake::fixture("basic"));
    fake.get(search_target("%23Unresolved%20for%3Ame%20Board%20Demo%3A%20%7BSprint%202%7D", "&$top=5"));
    auto recorded = fake.tracker.requests();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].query,
              "fields=idReadable&query=%23Unresolved%20for%3Ame%20Board%20Demo%3A%20%7BSprint%202%7D&$top=5");
    EXPECT_EQ(recorded[0].param("query"), "#Unresolved for:me Board Demo: {Sprint 2}");
    EXPECT_EQ(recorded[0].param("$top"), "5");
    EXPECT_EQ(recorded[0].param("$skip"), std::nullopt);
}

TEST(FakeTrackerScripts, TruncatedAnswerStopsShortOfItsContentLength) {
    Running fake(fake::fixture("basic"));
    fake.tracker.script("GET", "/api/users/me", {fake::truncated(200, R"({"login":)")});
    int status = 0;
    std::size_t declared = 0;
    std::string received;
    auto res = fake.client.Get(
        "/api/users/me", auth(),
        [&](const httplib::Response& response) {
            status = response.status;
            declared = std::stoul(response.get_header_value("Content-Length"));
            return true;
        },
        [&](const char* data, std::size_t length) {
            received.append(data, length);
            return true;
        });
    EXPECT_FALSE(res);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(received, R"({"login":)");
    EXPECT_GT(declared, received.size());
}

TEST(FakeTrackerScripts, DroppedConnectionGetsNoAnswerAndTheNextRequestIsServed) {
    Running fake(fake::fixture("basic"));
    fake.tracker.script("GET", "/api/users/me", {fake::dropped()});
    bool answered = false;
    auto res = fake.client.Get(
        "/api/users/me", auth(),
        [&](const httplib::Response&) {
            answered = true;
            return true;
        },
        [](const char*, std::size_t) { return true; });
    EXPECT_FALSE(res);
    EXPECT_FALSE(answered);
    auto next = fake.get("/api/users/me");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->status, 200);
}

TEST(FakeTrackerAuth, TokensDecideWhoIsAsking) {
    struct Case {
        const char* name;
        httplib::Headers headers;
        int status;
    };
    const Case cases[] = {
        {"no token", {}, 401},
        {"unknown token", {{"Authorization", "Bearer perm:nobody"}}, 401},
        {"not a bearer token", {{"Authorization", "Basic " + std::string(fake::k_token)}}, 401},
        {"banned user", auth(fake::k_banned_token), 403},
        {"alice", auth(fake::k_token), 200},
    };
    Running fake(fake::fixture("basic"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto res = fake.client.Get("/api/users/me?fields=login", c.headers);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
    }
}

TEST(FakeTrackerFields, StateUpdateNeedsTheTypeOfTheProjectsField) {
    // OPS keeps its State in an enum field, DEMO in a state field.
    struct Case {
        const char* name;
        const char* issue;
        const char* type;
        const char* value;
        int status;
    };
    const Case cases[] = {
        {"state type on a state field", "DEMO-1", "StateIssueCustomField", "Fixed", 200},
        {"state type on an enum field", "OPS-1", "StateIssueCustomField", "Done", 400},
        {"discovered enum type", "OPS-1", "EnumIssueCustomField", "Done", 200},
        {"the tracker's own enum type", "OPS-3", "SingleEnumIssueCustomField", "Done", 200},
        {"unknown value", "DEMO-4", "StateIssueCustomField", "Bogus", 400},
    };
    Running fake(fake::fixture("basic"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto before = fake.tracker.issue(c.issue);
        fake::Json body = {
            {"customFields",
             fake::Json::array({{{"name", "State"}, {"$type", c.type}, {"value", {{"name", c.value}}}}})}};
        auto res = fake.post(std::string("/api/issues/") + c.issue + "?fields=idReadable", body);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status) << res->body;
        auto after = fake.tracker.issue(c.issue);
        auto state = [](const fake::Json& issue) {
            for (const auto& field : issue["customFields"]) {
                if (field["name"] == "State") {
                    return field["value"]["name"].get<std::string>();
                }
            }
            return std::string();
        };
        EXPECT_EQ(state(*after), c.status == 200 ? c.value : state(*before));
        EXPECT_EQ((*after)["resolved"].is_null(), c.status != 200);
    }
}

TEST(FakeTrackerCommands, ACommandAppliesToEveryIssueOrToNone) {
    Running fake(fake::fixture("basic"));
    // "In Progress" is a State of DEMO but not of OPS.
    auto failed =
        fake.post("/api/commands", {{"query", "state In Progress tag urgent"},
                                    {"issues", {{{"idReadable", "DEMO-10"}}, {{"idReadable", "OPS-1"}}}}});
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 400);
    auto untouched = fake.tracker.issue("DEMO-10");
    EXPECT_EQ((*untouched)["tags"].size(), 0u);

    auto applied =
        fake.post("/api/commands", {{"query", "state In Progress tag urgent for bob"},
                                    {"issues", {{{"idReadable", "DEMO-10"}}, {{"idReadable", "DEMO-9"}}}}});
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->status, 200) << applied->body;
    for (const char* id : {"DEMO-10", "DEMO-9"}) {
        SCOPED_TRACE(id);
        auto issue = *fake.tracker.issue(id);
        EXPECT_EQ(issue["tags"].back()["name"], "urgent");
        EXPECT_EQ(issue["assignee"]["login"], "bob");
    }
}

TEST(FakeTrackerCommands, SprintAndLinkCommandsAsTheClientWritesThem) {
    Running fake(fake::fixture("basic"));
    auto command = [&](const std::string& query, const char* id) {
        auto res = fake.post("/api/commands", {{"query", query}, {"issues", {{{"idReadable", id}}}}});
        return res ? res->status : 0;
    };
    EXPECT_EQ(command(R"(Board "Demo Board" "Sprint 3")", "DEMO-2"), 200);
    EXPECT_EQ(fake.ids("/api/issues?fields=idReadable&query=Board%20Demo%20Board%3A%20%7BSprint%203%7D"),
              (std::vector<std::string>{"DEMO-2", "DEMO-10", "DEMO-9"}));
    EXPECT_EQ(command(R"(Board "Demo Board" "Sprint 9")", "DEMO-2"), 400);

    EXPECT_EQ(command("depends on DEMO-5", "DEMO-4"), 200);
    auto links = fake::Json::parse(
        fake.get("/api/issues/DEMO-5/links?fields=direction,linkType(name),issues(idReadable)")->body);
    bool required_for_demo_4 = false;
    for (const auto& group : links) {
        required_for_demo_4 |= group["linkType"]["name"] == "Depend" && group["direction"] == "OUTWARD" &&
                               group["issues"].size() == 1 && group["issues"][0]["idReadable"] == "DEMO-4";
    }
    EXPECT_TRUE(required_for_demo_4) << links.dump();
    EXPECT_EQ(command("remove depends on DEMO-5", "DEMO-4"), 200);
    EXPECT_EQ(command("relates DEMO-404", "DEMO-4"), 400);
}

TEST(FakeTrackerAttachments, UploadedFileIsRecordedAndDownloadableThroughItsSignedLink) {
    Running fake(fake::fixture("basic"));
    httplib::MultipartFormDataItems form = {{"file", "line one\nline two\n", "notes.log", ""}};
    auto uploaded =
        fake.client.Post("/api/issues/DEMO-3/attachments?fields=id,name,url,size,mimeType", auth(), form);
    ASSERT_TRUE(uploaded);
    ASSERT_EQ(uploaded->status, 200) << uploaded->body;
    auto created = fake::Json::parse(uploaded->body);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0]["name"], "notes.log");
    EXPECT_EQ(created[0]["size"], 18);
    EXPECT_EQ(created[0]["mimeType"], "text/plain");

    auto recorded = fake.tracker.requests();
    ASSERT_EQ(recorded.size(), 1u);
    ASSERT_EQ(recorded[0].files.size(), 1u);
    EXPECT_EQ(recorded[0].files[0].name, "file");
    EXPECT_EQ(recorded[0].files[0].filename, "notes.log");

    // The signed link needs no token; anything else under /api/files does.
    auto url = created[0]["url"].get<std::string>();
    auto downloaded = fake.client.Get(url);
    ASSERT_TRUE(downloaded);
    EXPECT_EQ(downloaded->status, 200);
    EXPECT_EQ(downloaded->body, "line one\nline two\n");
    auto unsigned_link = fake.client.Get("/api/files/" + created[0]["id"].get<std::string>());
    ASSERT_TRUE(unsigned_link);
    EXPECT_EQ(unsigned_link->status, 401);
}

TEST(FakeTrackerSearch, TermsOfTheQueryBuilder) {
    struct Case {
        const char* name;
        const char* query;  // percent-encoded
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"default filter",
         "%23Unresolved%20for%3Ame",
         {"DEMO-2", "DEMO-1", "OPS-1", "DEMO-10", "OPS-3", "DEMO-9"}},
        {"resolved included",
         "for%3Ame",
         {"DEMO-2", "DEMO-1", "OPS-1", "DEMO-10", "OPS-3", "DEMO-6", "DEMO-9"}},
        {"someone else", "%23Unresolved%20for%3A%20bob", {"DEMO-3", "DEMO-5"}},
        {"unassigned", "%23Unresolved%20assignee%3A%20unassigned", {"DEMO-4"}},
        {"type", "%23Unresolved%20for%3Ame%20Type%3A%20Bug", {"DEMO-2"}},
        {"sprint of a board",
         "%23Unresolved%20for%3Ame%20Board%20Demo%20Board%3A%20%7BSprint%202%7D",
         {"DEMO-2", "DEMO-1"}},
        {"project and braced state",
         "project%3A%20DEMO%20State%3A%20%7BIn%20Progress%7D",
         {"DEMO-2", "DEMO-5"}},
        {"value list", "State%3A%20Fixed%2C%20%7BWon%27t%20fix%7D", {"DEMO-6", "DEMO-7"}},
        {"tag", "%23security%20%23Unresolved", {"DEMO-2"}},
        {"free text", "login%20page", {"DEMO-2", "DEMO-7"}},
        {"issue id", "OPS-2", {"OPS-2"}},
        {"ordering ignored", "project%3A%20OPS%20sort%20by%3A%20updated", {"OPS-1", "OPS-2", "OPS-3"}},
    };
    Running fake(fake::fixture("basic"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fake.ids(search_target(c.query, "&$top=-1")), c.expected);
    }
}

TEST(FakeTrackerSeed, RelativeTimesFollowTheClock) {
    Running fake(fake::fixture("basic"));
    auto sprints = fake::Json::parse(
        fake.get("/api/agiles/108-1/sprints?fields=name,isCurrent,start,finish&$top=100&$skip=0")->body);
    ASSERT_EQ(sprints.size(), 3u);
    EXPECT_EQ(sprints[1]["name"], "Sprint 2");
    EXPECT_LE(sprints[1]["start"].get<std::int64_t>(), k_now);
    EXPECT_GE(sprints[1]["finish"].get<std::int64_t>(), k_now);
    EXPECT_LT(sprints[0]["finish"].get<std::int64_t>(), k_now);
    EXPECT_GT(sprints[2]["start"].get<std::int64_t>(), k_now);

    const auto today = k_now - k_now % 86'400'000;
    auto items = fake::Json::parse(fake.get("/api/issues/DEMO-2/timeTracking/workItems?fields=date")->body);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1]["date"], today);
}

TEST(FakeTrackerSeed, MalformedSeedNamesTheProblem) {
    auto seed = fake::minimal_seed();
    seed["issues"] = fake::Json::array({{{"idReadable", "GEN-1"}, {"fields", {{"Assignee", "nobody"}}}}});
    try {
        fake::FakeTracker tracker(seed);
        FAIL() << "accepted an unknown assignee";
    } catch (const std::invalid_argument& error) {
        EXPECT_NE(std::string(error.what()).find("nobody"), std::string::npos) << error.what();
    }
}

}  // namespace
