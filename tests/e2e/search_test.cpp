#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tracker_session.hpp"

namespace {

using fake::Json;

TEST(SearchCommand, WordsJoinedAsTypedAndTheNoMatchLine) {
    struct Case {
        std::vector<std::string> words;
        std::string joined;
        std::string encoded;
    };
    const std::vector<Case> cases = {
        {{"foo", "bar"}, "foo bar", "foo%20bar"},
        {{" a", "b "}, " a b ", "%20a%20b%20"},
        {{"summary: {Slow zebra}", "#Unresolved"},
         "summary: {Slow zebra} #Unresolved",
         "summary%3A%20%7BSlow%20zebra%7D%20%23Unresolved"},
    };
    TrackerSession t(fake::generated_seed(2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.joined);
        t.tracker.clear_requests();
        std::vector<std::string> args = {"search"};
        args.insert(args.end(), c.words.begin(), c.words.end());
        const auto result = t.run(args);
        ASSERT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.out, "No issues match `" + c.joined + "`.\n");
        const auto searches = t.searches();
        ASSERT_EQ(searches.size(), 1U);
        EXPECT_EQ(searches[0].target, TrackerSession::search_target(c.encoded, "&$top=100&$skip=0"));
    }
}

TEST(SearchCommand, OneLinePerHitInTheTrackersOrder) {
    TrackerSession t(fake::minimal_seed());
    t.serve(Json::array({{{"idReadable", "ABC-10"}, {"summary", "  Tenth, spaced  "}},
                         {{"idReadable", "ABC-9"}, {"summary", "Ninth"}},
                         {{"idReadable", "AB-1"}, {"summary", ""}}}),
            {{"ABC-9", {"S1"}}});
    const auto result = t.run({"search", "anything"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "ABC-10\t  Tenth, spaced  \nABC-9\tNinth\nAB-1\t\n");
}

// Past the tracker's default page of 42: without --top every page is read,
// as `list` reads them, until a shorter one.
TEST(SearchCommand, EveryPageUnlessTopIsGiven) {
    TrackerSession t(fake::generated_seed(250));
    const auto result = t.run({"search", "#Unresolved"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    std::string expected;
    for (const std::string& id : t.tracker.issue_ids()) {
        expected += id + "\t" + t.tracker.issue(id)->at("summary").get<std::string>() + "\n";
    }
    EXPECT_EQ(result.out, expected);
    std::vector<std::string> targets;
    for (const auto& request : t.searches()) {
        targets.push_back(request.target);
    }
    EXPECT_EQ(targets, (std::vector<std::string>{
                           TrackerSession::search_target("%23Unresolved", "&$top=100&$skip=0"),
                           TrackerSession::search_target("%23Unresolved", "&$top=100&$skip=100"),
                           TrackerSession::search_target("%23Unresolved", "&$top=100&$skip=200")}));
}

TEST(SearchCommand, TopAsksForOnePageWithoutSkip) {
    TrackerSession t(fake::generated_seed(3));
    const auto result = t.run({"search", "--top", "2", "Crash"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const auto searches = t.searches();
    ASSERT_EQ(searches.size(), 1U);
    EXPECT_EQ(searches[0].target, TrackerSession::search_target("Crash", "&$top=2"));
}

TEST(SearchCommand, JsonIsTheIssueRecords) {
    TrackerSession t(fake::minimal_seed());
    const std::string expected = R"([
  {
    "idReadable": "ABC-1",
    "summary": "With sprint",
    "description": "",
    "customFields": [
      {
        "name": "State",
        "value": {
          "name": "Open"
        }
      }
    ],
    "sprints": [
      {
        "id": "109-1",
        "name": "S1",
        "isCurrent": false,
        "start": 0,
        "finish": 0,
        "archived": false
      }
    ]
  },
  {
    "idReadable": "ABC-2",
    "summary": "Without",
    "description": "Line one\nline \"two\"",
    "customFields": []
  }
]
)";
    t.serve(
        Json::array(
            {{{"idReadable", "ABC-1"},
              {"summary", "With sprint"},
              {"description", nullptr},
              {"customFields", Json::array({{{"name", "State"}, {"value", {{"name", "Open"}}}}})}},
             {{"idReadable", "ABC-2"}, {"summary", "Without"}, {"description", "Line one\nline \"two\""}}}),
        {{"ABC-1", {"S1"}}});
    const auto result = t.run({"search", "--json", "x"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, expected);

    t.serve(Json::array());
    const auto empty = t.run({"search", "x", "--json"});
    ASSERT_EQ(empty.exit_code, 0) << empty.err;
    EXPECT_EQ(empty.out, "[]\n");
}

TEST(SearchCommand, FailureCarriesTheSearchContext) {
    TrackerSession t(fake::minimal_seed());
    t.tracker.script("GET", "/api/issues", {fake::respond(400, "bad query")});
    const auto result = t.run({"search", "x"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Error: search\n\nCaused by:\n    HTTP 400 from " + t.tracker.base_url() +
                              TrackerSession::search_target("x", "&$top=100&$skip=0") + ": bad query\n");
}

}  // namespace
