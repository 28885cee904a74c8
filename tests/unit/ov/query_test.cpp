#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include <ov/query.hpp>

namespace {

using std::nullopt;
using Text = std::optional<std::string_view>;

struct QueryCase {
    std::string_view name;
    Text sprint;
    Text assignee;
    Text issue_type;
    Text board;
    bool include_resolved;
    std::string_view expected;
};

TEST(BuildQuery, JoinsPartsInOrder) {
    const QueryCase cases[] = {
        {"no options", nullopt, nullopt, nullopt, nullopt, false, "#Unresolved for:me"},
        {"resolved included", nullopt, nullopt, nullopt, nullopt, true, "for:me"},
        {"empty assignee means me", nullopt, "", nullopt, nullopt, true, "for:me"},
        {"explicit me", nullopt, "me", nullopt, nullopt, true, "for:me"},
        {"unassigned", nullopt, "unassigned", nullopt, nullopt, true, "assignee: unassigned"},
        {"capital Unassigned is a login", nullopt, "Unassigned", nullopt, nullopt, true, "for: Unassigned"},
        {"capital Me is a login", nullopt, "Me", nullopt, nullopt, true, "for: Me"},
        {"one-space assignee kept", nullopt, " ", nullopt, nullopt, true, "for:  "},
        {"login not quoted", nullopt, "john doe", nullopt, nullopt, false, "#Unresolved for: john doe"},
        {"type", nullopt, nullopt, "Bug", nullopt, false, "#Unresolved for:me Type: Bug"},
        {"empty type", nullopt, nullopt, "", nullopt, false, "#Unresolved for:me"},
        {"type of several words braced", nullopt, nullopt, "Usability Problem", nullopt, false,
         "#Unresolved for:me Type: {Usability Problem}"},
        {"braced type kept as given", nullopt, nullopt, " User Story ", nullopt, true,
         "for:me Type: { User Story }"},
        {"tab is white space too", nullopt, nullopt, "A\tB", nullopt, true, "for:me Type: {A\tB}"},
        {"punctuated one-word type unbraced", nullopt, nullopt, "Meta-Issue", nullopt, true,
         "for:me Type: Meta-Issue"},
        {"empty sprint needs no board", "", nullopt, nullopt, nullopt, false, "#Unresolved for:me"},
        {"sprint with board", "Sprint 4", nullopt, nullopt, "Team", false,
         "#Unresolved for:me Board Team: {Sprint 4}"},
        {"board trimmed", "S1", nullopt, nullopt, "  Team ", true, "for:me Board Team: {S1}"},
        {"board trimmed of unicode spaces", "S1", nullopt, nullopt, "\u3000Team\u00a0", true,
         "for:me Board Team: {S1}"},
        {"sprint not escaped", "a}{b\"", nullopt, nullopt, "My Board", true,
         "for:me Board My Board: {a}{b\"}"},
        {"every part", "S 2", "jane", "Task", "B", false, "#Unresolved for: jane Type: Task Board B: {S 2}"},
    };
    for (const QueryCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto query =
            ov::query::build_query(c.sprint, c.assignee, c.issue_type, c.board, c.include_resolved);
        ASSERT_TRUE(query) << query.error().message();
        EXPECT_EQ(*query, c.expected);
    }
}

TEST(BuildQuery, SprintWithoutBoardFails) {
    const struct {
        std::string_view name;
        Text board;
    } cases[] = {{"absent", nullopt}, {"empty", ""}, {"spaces", "   "}, {"tab and newline", "\t\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto query = ov::query::build_query("Sprint 1", nullopt, "Bug", c.board, false);
        ASSERT_FALSE(query);
        EXPECT_EQ(
            query.error().chain,
            std::vector<std::string>{"sprint filter requires a board: run `ov config set board <name>`"});
    }
}

TEST(GoQuote, EscapesOnlyQuotesAndBackslashes) {
    const struct {
        std::string_view input;
        std::string_view expected;
    } cases[] = {
        {"", R"("")"},
        {"Sprint 1", R"("Sprint 1")"},
        {R"(\")", R"("\\\"")"},
        {R"(a"b\c)", R"("a\"b\\c")"},
        {"line\nbreak\ttab", "\"line\nbreak\ttab\""},
        {"\u00e9t\u00e9", "\"\u00e9t\u00e9\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(ov::query::go_quote(c.input), c.expected);
    }
    EXPECT_EQ(ov::query::go_quote(R"(\")").size(), 6U);
}

TEST(BuildApplySprintCommand, QuotesBoardAndSprintUntrimmed) {
    EXPECT_EQ(ov::query::build_apply_sprint_command("Team Board", "Sprint 3"),
              R"(Board "Team Board" "Sprint 3")");
    EXPECT_EQ(ov::query::build_apply_sprint_command(" B\"x ", "s\\1"), R"(Board " B\"x " "s\\1")");
}

}  // namespace
