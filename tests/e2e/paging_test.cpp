// Whole collections through the real binary: the fake tracker, like the
// real one, sends only its first 42 elements when a read has no $top, so
// every read here must go page by page and lose nothing.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tracker_session.hpp"

namespace {

using fake::Json;

// 2024-05-01 00:00 UTC, the day `work check --date 2024-05-01` looks at.
constexpr std::int64_t k_may_first = 1'714'521'600'000;
constexpr std::int64_t k_day_ms = 86'400'000;

const std::string k_projects_target =
    "/api/admin/"
    "projects?fields=id,shortName,name,description,archived,leader(id,login,fullName,email,banned)";
const std::string k_boards_target = "/api/agiles?fields=id,name";
const std::string k_fields_target =
    "/api/admin/projects/0-1/customFields?fields=field(name),bundle(values(name,description,isResolved))";
const std::string k_work_list_target =
    "/api/issues/GEN-1/timeTracking/workItems?fields=id,date,duration(minutes,presentation),"
    "author(login,fullName),text";
const std::string k_assigned_target = "/api/issues?fields=idReadable,summary,updated&query=for:me";

std::string dates_target(const std::string& id) {
    return "/api/issues/" + id + "/timeTracking/workItems?fields=id,date";
}

std::string page(const std::string& target, std::size_t skip) {
    return "GET " + target + "&$top=100&$skip=" + std::to_string(skip);
}

// The requests that read `count` elements at `target`: pages of 100 until a
// shorter one, so a last page that is exactly full is followed by an empty one.
std::vector<std::string> pages(const std::string& target, std::size_t count) {
    std::vector<std::string> sent;
    for (std::size_t skip = 0; skip <= count; skip += 100) {
        sent.push_back(page(target, skip));
    }
    return sent;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::string> numbered(const std::string& prefix, std::size_t count) {
    std::vector<std::string> out;
    for (std::size_t n = 1; n <= count; ++n) {
        out.push_back(prefix + std::to_string(n));
    }
    return out;
}

// The text member `key` of every element of the JSON array `text`.
std::vector<std::string> members(const std::string& text, const std::string& key) {
    const Json parsed = Json::parse(text, nullptr, false);
    std::vector<std::string> out;
    if (!parsed.is_array()) {
        out.push_back("not a JSON array: " + text.substr(0, 200));
        return out;
    }
    for (const Json& element : parsed) {
        out.push_back(element.is_string() ? element.get<std::string>() : element.value(key, "?"));
    }
    return out;
}

// minimal_seed() with `count` projects P1, P2, ... in place of GEN, and no board.
Json projects_seed(std::size_t count) {
    Json seed = fake::minimal_seed();
    seed["boards"] = Json::array();
    seed["projects"] = Json::array();
    for (const std::string& name : numbered("P", count)) {
        seed["projects"].push_back({{"shortName", name}, {"name", "Project " + name}});
    }
    return seed;
}

// minimal_seed() whose project GEN has `count` custom fields, the last of them State.
Json fields_seed(std::size_t count) {
    Json seed = fake::minimal_seed();
    Json fields = Json::array();
    for (const std::string& name : numbered("Field ", count)) {
        fields.push_back({{"name", name}, {"$type", "SimpleProjectCustomField"}});
    }
    if (count > 0) {
        fields.back() = {{"name", "State"},
                         {"$type", "StateProjectCustomField"},
                         {"values", {{{"name", "Open"}}, {{"name", "Fixed"}, {"isResolved", true}}}}};
    }
    seed["projects"][0]["fields"] = fields;
    return seed;
}

// minimal_seed() with `count` boards B1, B2, ... (ids 108-1, ...); the last
// one holds the sprint "Last sprint".
Json boards_seed(std::size_t count) {
    Json seed = fake::minimal_seed();
    seed["boards"] = Json::array();
    for (std::size_t n = 1; n <= count; ++n) {
        seed["boards"].push_back({{"id", "108-" + std::to_string(n)},
                                  {"name", "B" + std::to_string(n)},
                                  {"projects", {"GEN"}},
                                  {"sprints", Json::array()}});
    }
    if (count > 0) {
        seed["boards"].back()["sprints"].push_back({{"id", "109-1"}, {"name", "Last sprint"}});
    }
    return seed;
}

// minimal_seed() with GEN-1, assigned to the token's user, holding `count`
// work items 115-1, ...: all before 2024-05-01 but the last, which is on it.
Json work_items_seed(std::size_t count) {
    Json seed = fake::minimal_seed();
    Json items = Json::array();
    for (std::size_t n = 1; n <= count; ++n) {
        items.push_back({{"id", "115-" + std::to_string(n)},
                         {"author", fake::k_login},
                         {"minutes", 30},
                         {"date", n == count ? k_may_first + 3'600'000 : k_may_first - k_day_ms}});
    }
    seed["issues"] = {{{"idReadable", "GEN-1"},
                       {"summary", "Busy"},
                       {"fields", {{"Assignee", fake::k_login}}},
                       {"workItems", items}}};
    return seed;
}

// generated_seed(): `count` issues GEN-1, ... of the token's user, without work.
Json assigned_seed(std::size_t count) { return fake::generated_seed(count); }

// A tracker that answers every page from the start.
fake::Options skip_ignored() {
    fake::Options options;
    options.ignore_skip = true;
    return options;
}

bool always(std::size_t) { return true; }
// Only with one element at least: the one looked up is the last.
bool some(std::size_t count) { return count > 0; }

struct Read {
    const char* name;
    std::function<Json(std::size_t)> seed;
    std::function<std::vector<std::string>(std::size_t)> args;
    std::function<std::vector<std::string>(std::size_t)> sent;
    // Whether the run succeeds with `count` elements.
    std::function<bool(std::size_t)> succeeds;
    // What standard output must hold, checked on success.
    std::function<void(const std::string& out, std::size_t count)> check;
};

TEST(Paging, EveryCollectionIsReadWholePageByPage) {
    const std::vector<Read> reads = {
        {"project list", projects_seed,
         [](std::size_t) {
             return std::vector<std::string>{"project", "list", "--json"};
         },
         [](std::size_t n) { return pages(k_projects_target, n); }, always,
         [](const std::string& out, std::size_t n) {
             EXPECT_EQ(members(out, "shortName"), numbered("P", n));
         }},
        {"project show of the last project", projects_seed,
         [](std::size_t n) {
             return std::vector<std::string>{"project", "show", "P" + std::to_string(n)};
         },
         [](std::size_t n) { return pages(k_projects_target, n); }, some,
         [](const std::string& out, std::size_t n) {
             EXPECT_EQ(out.substr(0, out.find('\n') + 1), "short name:  P" + std::to_string(n) + "\n");
         }},
        {"project states: the field settings", fields_seed,
         [](std::size_t) {
             return std::vector<std::string>{"project", "states", "GEN", "--json"};
         },
         [](std::size_t n) { return pages(k_projects_target, 1) + pages(k_fields_target, n); }, always,
         [](const std::string& out, std::size_t n) {
             const std::vector<std::string> states = {"Open", "Fixed"};
             EXPECT_EQ(members(out, "name"), n == 0 ? std::vector<std::string>{} : states);
         }},
        {"board list", boards_seed,
         [](std::size_t) {
             return std::vector<std::string>{"board", "list", "--json"};
         },
         [](std::size_t n) { return pages(k_boards_target, n); }, always,
         [](const std::string& out, std::size_t n) { EXPECT_EQ(members(out, "name"), numbered("B", n)); }},
        {"sprint list: the board look-up", boards_seed,
         [](std::size_t n) {
             return std::vector<std::string>{"sprint", "list", "--board", "B" + std::to_string(n), "--json"};
         },
         [](std::size_t n) {
             std::vector<std::string> sent = pages(k_boards_target, n);
             if (n > 0) {
                 sent.push_back(sprints_request("108-" + std::to_string(n)));
             }
             return sent;
         },
         some,
         [](const std::string& out, std::size_t) {
             EXPECT_EQ(members(out, "name"), std::vector<std::string>{"Last sprint"});
         }},
        {"work list", work_items_seed,
         [](std::size_t) {
             return std::vector<std::string>{"work", "list", "GEN-1", "--json"};
         },
         [](std::size_t n) { return pages(k_work_list_target, n); }, always,
         [](const std::string& out, std::size_t n) { EXPECT_EQ(members(out, "id"), numbered("115-", n)); }},
        {"work check: the assigned issues", assigned_seed,
         [](std::size_t) {
             return std::vector<std::string>{"work", "check", "--date", "2024-05-01", "--json"};
         },
         [](std::size_t n) {
             std::vector<std::string> sent = pages(k_assigned_target, n);
             for (const std::string& id : numbered("GEN-", n)) {
                 sent.push_back(page(dates_target(id), 0));
             }
             return sent;
         },
         always,
         [](const std::string& out, std::size_t n) {
             std::vector<std::string> ids;
             for (const std::string& row : members(out, "")) {
                 ids.push_back(row.substr(0, row.find(':')));
             }
             EXPECT_EQ(ids, numbered("GEN-", n));
         }},
        {"work check: the work items of an issue", work_items_seed,
         [](std::size_t) {
             return std::vector<std::string>{"work", "check", "--date", "2024-05-01", "--json"};
         },
         [](std::size_t n) { return pages(k_assigned_target, 1) + pages(dates_target("GEN-1"), n); }, always,
         [](const std::string& out, std::size_t n) {
             // Only the last item is on the day: the issue is missing work only without items.
             EXPECT_EQ(members(out, ""),
                       n == 0 ? std::vector<std::string>{"GEN-1: Busy"} : std::vector<std::string>{});
         }},
    };
    for (const Read& read : reads) {
        for (const std::size_t count : {0, 1, 100, 101, 250}) {
            SCOPED_TRACE(std::string(read.name) + " with " + std::to_string(count) + " elements");
            TrackerSession session(read.seed(count));
            const auto result = session.run(read.args(count));
            EXPECT_EQ(session.sent(), read.sent(count));
            if (!read.succeeds(count)) {
                EXPECT_EQ(result.exit_code, 1) << result.out;
                continue;
            }
            ASSERT_EQ(result.exit_code, 0) << result.err;
            EXPECT_EQ(result.err, "");
            read.check(result.out, count);
        }
    }
}

// The user's 50th issue is past the tracker's default page, and so is the
// 43rd work item of another issue, the only one on the day checked.
TEST(Paging, WorkCheckSeesIssuesAndWorkItemsPastTheDefaultPage) {
    Json seed = fake::generated_seed(50);
    Json items = Json::array();
    for (int n = 1; n <= 43; ++n) {
        items.push_back({{"author", fake::k_login},
                         {"minutes", 5},
                         {"date", n == 43 ? k_may_first + 60'000 : k_may_first - 1}});
    }
    for (Json& issue : seed["issues"]) {
        const std::string id = issue["idReadable"];
        if (id == "GEN-1") {
            issue["workItems"] = items;
        } else if (id != "GEN-50") {
            issue["workItems"] = {{{"author", fake::k_login}, {"minutes", 5}, {"date", k_may_first}}};
        }
    }
    TrackerSession session(seed);
    const auto result = session.run({"work", "check", "--date", "2024-05-01", "--json"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::vector<std::string> rows = members(result.out, "");
    ASSERT_EQ(rows.size(), 1U) << result.out;
    EXPECT_EQ(rows[0].substr(0, 8), "GEN-50: ");
}

// minimal_seed() with GEN-1 holding `count` attachments 8-1, ...
Json attachments_seed(std::size_t count) {
    Json seed = fake::minimal_seed();
    Json files = Json::array();
    for (std::size_t n = 1; n <= count; ++n) {
        const std::string k = std::to_string(n);
        files.push_back(
            {{"id", "8-" + k}, {"name", "a" + k + ".txt"}, {"content", "x"}, {"author", fake::k_login}});
    }
    seed["issues"] = {{{"idReadable", "GEN-1"}, {"summary", "Files"}, {"attachments", files}}};
    return seed;
}

// Trackers that do not page as asked: one that ignores $skip and answers
// every page with the first one (byte for byte, with one byte changed each
// time, or with its elements in reverse order every second time), and one
// whose pages overlap by half and come round again. Each read stops at the
// first page that brings no element it has not had already, with an error,
// instead of reading for ever (each tracker bounded all the same: after a
// few pages the collection ends); a search before the sprint look-ups of
// that page.
TEST(Paging, RepeatedPageEndsTheReadWithAnError) {
    const std::string repeated = "the tracker sent the same page again at $skip=";
    const std::string tail = "; it does not seem to honour $skip\n";
    struct Case {
        const char* name;
        Json seed;
        std::vector<std::string> args;
        std::string context;
        std::string target;               // the paged read, before its paging
        std::vector<std::string> before;  // requests sent before it
        // Requests sent after a page holding the elements numbered `first` to
        // `last` (from 1), before the next page.
        std::function<std::vector<std::string>(std::size_t first, std::size_t last)> after_page;
    };
    Json board = boards_seed(1);
    for (const std::string& name : numbered("S", 150)) {
        board["boards"][0]["sprints"].push_back({{"name", name}});
    }
    const std::string issues_target =
        "/api/issues?fields=idReadable,summary,customFields(name,value(login,fullName,presentation,name)),"
        "assignee(fullName,login)&query=";
    const auto nothing = [](std::size_t, std::size_t) { return std::vector<std::string>{}; };
    const auto sprint_look_ups = [](std::size_t first, std::size_t last) {
        std::vector<std::string> sent;
        for (std::size_t n = first; n <= last; ++n) {
            sent.push_back(page("/api/issues/GEN-" + std::to_string(n) +
                                    "/sprints?fields=id,name,isCurrent,start,finish,archived",
                                0));
        }
        return sent;
    };
    const std::vector<Case> cases = {
        {"project list",
         projects_seed(150),
         {"project", "list"},
         "list projects",
         k_projects_target,
         {},
         nothing},
        {"project states",
         fields_seed(150),
         {"project", "states", "GEN"},
         "list states for GEN",
         k_fields_target,
         pages(k_projects_target, 1),
         nothing},
        {"board list",
         boards_seed(150),
         {"board", "list"},
         "fetch agile boards",
         k_boards_target,
         {},
         nothing},
        {"sprint list",
         board,
         {"sprint", "list", "--board", "B1"},
         "list sprints",
         "/api/agiles/108-1/sprints?fields=id,name,isCurrent,start,finish",
         pages(k_boards_target, 1),
         nothing},
        {"work list",
         work_items_seed(150),
         {"work", "list", "GEN-1"},
         "list work items",
         k_work_list_target,
         {},
         nothing},
        {"work check",
         assigned_seed(150),
         {"work", "check"},
         "check work items",
         k_assigned_target,
         {},
         nothing},
        {"attachment list",
         attachments_seed(150),
         {"issue", "attachment", "list", "GEN-1"},
         "list attachments",
         "/api/issues/GEN-1/attachments?fields=id,name,url,size,mimeType,created,author(login,fullName)",
         {},
         nothing},
        {"list",
         fake::generated_seed(150),
         {"list"},
         "fetch issues",
         issues_target + "%23Unresolved%20for%3Ame",
         {},
         sprint_look_ups},
        {"search",
         fake::generated_seed(150),
         {"search", "#Unresolved"},
         "search",
         issues_target + "%23Unresolved",
         {},
         sprint_look_ups},
    };
    struct Tracker {
        const char* name;
        fake::Options options;
        // The first and last element of each page read before the one that
        // brings nothing new, numbered from 1; page n is asked for at $skip=100n.
        std::vector<std::pair<std::size_t, std::size_t>> pages;
    };
    fake::Options varied = skip_ignored();
    varied.varied_pages = 5;
    fake::Options reversed = skip_ignored();
    reversed.reverse_every_second_page = true;
    reversed.answers_per_path = 5;
    fake::Options overlapping;
    overlapping.skip_as = [](std::int64_t skip) { return skip / 2 % 100; };
    overlapping.answers_per_path = 6;
    const std::vector<Tracker> trackers = {
        {"the first page again, the same bytes", skip_ignored(), {{1, 100}}},
        {"the first page again, one byte apart", varied, {{1, 100}}},
        {"the first page again, in reverse order", reversed, {{1, 100}}},
        {"pages half over the one before, coming round", overlapping, {{1, 100}, {51, 150}}},
    };
    for (const Tracker& tracker : trackers) {
        const std::string at = std::to_string(tracker.pages.size() * 100);
        // The requests of a paged read at `target` by this tracker, with `after_page` between pages.
        const auto read = [&](const std::string& target, const auto& after_page) {
            std::vector<std::string> sent;
            for (std::size_t n = 0; n < tracker.pages.size(); ++n) {
                sent.push_back(page(target, n * 100));
                sent = sent + after_page(tracker.pages[n].first, tracker.pages[n].second);
            }
            sent.push_back(page(target, tracker.pages.size() * 100));
            return sent;
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + tracker.name);
            TrackerSession session(c.seed, {}, tracker.options);
            const auto result = session.run(c.args);
            EXPECT_EQ(result.exit_code, 1);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, "Error: " + c.context + "\n\nCaused by:\n    " + repeated + at + " of " +
                                      session.tracker.base_url() + c.target + "&$top=100&$skip=" + at + tail);
            EXPECT_EQ(session.sent(), c.before + read(c.target, c.after_page));
        }

        // The work items of an assigned issue: unknown, so the issue could not be checked.
        SCOPED_TRACE(std::string("work check: the work items of an issue, ") + tracker.name);
        TrackerSession session(work_items_seed(150), {}, tracker.options);
        const auto check =
            session.run({"work", "check", "--date", "2024-05-01", "--json"}, {.env = {{"NO_COLOR", "1"}}});
        EXPECT_EQ(check.exit_code, 1);
        EXPECT_EQ(check.out, "");
        EXPECT_EQ(TrackerSession::without_timestamps(check.err),
                  " WARN ov::ov::api: could not fetch work items for issue; skipping issue=GEN-1 error=" +
                      repeated + at + " of " + session.tracker.base_url() + dates_target("GEN-1") +
                      "&$top=100&$skip=" + at + tail +
                      "Error: could not check work items of 1 issue(s) for 2024-05-01: GEN-1\n");
        EXPECT_EQ(session.sent(), pages(k_assigned_target, 1) + read(dates_target("GEN-1"), nothing));
    }
}

}  // namespace
