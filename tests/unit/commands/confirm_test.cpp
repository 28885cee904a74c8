// Which answers to a deletion prompt are a yes.

#include <gtest/gtest.h>

#include <commands/confirm.hpp>

namespace {

TEST(Confirm, YesAfterTrimmingAndAsciiLowerCasing) {
    struct Case {
        const char* name;
        const char* line;
        bool yes;
    };
    const Case cases[] = {
        {"y", "y", true},
        {"YES", "YES", true},
        {"mixed case", "yEs", true},
        {"tabs and carriage return", "\t y\r", true},
        {"no-break space and ideographic space", "\u00a0yes\u3000", true},
        {"next line and line separator", "\u0085Y\u2028", true},
        {"empty", "", false},
        {"blank", "  ", false},
        {"no", "n", false},
        {"yep", "yep", false},
        {"inner space", "y es", false},
        {"dotted capital I is not ASCII", "YES\u0130", false},
        {"fullwidth y", "\uff59", false},
        {"invalid UTF-8 around it", "\xffyes", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(commands::is_yes(c.line), c.yes);
    }
}

}  // namespace
