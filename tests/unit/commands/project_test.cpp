#include <gtest/gtest.h>

#include <commands/project/mod.hpp>

namespace {

TEST(ProjectLeaderDisplay, UsesWhicheverNamesTheLeaderHas) {
    struct Case {
        const char* name;
        std::optional<ov::models::User> leader;
        std::string text;
    };
    const Case cases[] = {
        {"no leader", std::nullopt, ""},
        {"both names", ov::models::User{.login = "ann", .fullName = "Ann Lee"}, "Ann Lee (ann)"},
        {"full name only", ov::models::User{.fullName = "Ann Lee"}, "Ann Lee"},
        {"login only", ov::models::User{.login = "ann"}, "ann"},
        {"neither", ov::models::User{.id = "1-9"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(commands::project::leader_display(c.leader), c.text);
    }
}

}  // namespace
