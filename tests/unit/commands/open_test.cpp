#include <gtest/gtest.h>

#include <commands/open.hpp>

namespace {

using commands::open::Platform;

TEST(OpenIssueUrl, DropsEveryTrailingSlashAndKeepsTheIdAsGiven) {
    struct Case {
        const char* name;
        std::string base;
        std::string id;
        std::string url;
    };
    const Case cases[] = {
        {"no slash", "https://yt.example.com", "ABC-1", "https://yt.example.com/issue/ABC-1"},
        {"slashes", "https://yt.example.com/youtrack///", "ABC-1",
         "https://yt.example.com/youtrack/issue/ABC-1"},
        {"only slashes", "//", "ABC-1", "/issue/ABC-1"},
        {"whitespace before the slash stays", "https://yt.example.com /", "ABC-1",
         "https://yt.example.com /issue/ABC-1"},
        {"id untouched", "https://yt.example.com", " a/b ", "https://yt.example.com/issue/ a/b "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(commands::open::issue_url(c.base, c.id), c.url);
    }
}

TEST(OpenBrowserCommand, AddressIsOneArgumentAndCmdSeesNoMetacharacters) {
    const std::string plain = "https://yt.example.com/issue/ABC-1";
    const std::string hostile = "https://yt.example.com/issue/A-1&calc|x>y^(%PATH%)!\"q\" ,;=`";
    struct Case {
        const char* name;
        Platform platform;
        std::string url;
        std::vector<std::string> argv;
    };
    const Case cases[] = {
        {"freedesktop", Platform::freedesktop, hostile, {"xdg-open", hostile}},
        {"macos", Platform::macos, hostile, {"open", hostile}},
        {"windows, plain address", Platform::windows, plain, {"cmd", "/C", "start", "", plain}},
        // cmd drops every caret, and finds no variable whose name starts with one.
        {"windows, metacharacters escaped",
         Platform::windows,
         hostile,
         {"cmd", "/C", "start", "",
          "https://yt.example.com/issue/A-1^&calc^|x^>y^^^(%^PATH%^)^!%^22q%^22%^20,;=`"}},
        {"windows, an encoded base url",
         Platform::windows,
         "https://yt.example.com/my%20yt/issue/ABC-1",
         {"cmd", "/C", "start", "", "https://yt.example.com/my%^20yt/issue/ABC-1"}},
        {"windows, a query",
         Platform::windows,
         plain + "?a=1&b=2",
         {"cmd", "/C", "start", "", plain + "?a=1^&b=2"}},
        {"windows, variables with and without modifiers",
         Platform::windows,
         plain + "%USERNAME%x%PATH:~0,1%",
         {"cmd", "/C", "start", "", plain + "%^USERNAME%^x%^PATH:~0,1%"}},
        // The caret after a percent sign already escapes what follows it.
        {"windows, an operator after a percent sign",
         Platform::windows,
         plain + "%&calc%|x",
         {"cmd", "/C", "start", "", plain + "%^&calc%^|x"}},
        {"windows, percent signs in a row",
         Platform::windows,
         plain + "%%%",
         {"cmd", "/C", "start", "", plain + "%^%^%"}},
        {"windows, what no unquoted argument holds",
         Platform::windows,
         plain + " \"\n\t\x7f",
         {"cmd", "/C", "start", "", plain + "%^20%^22%^0A%^09%^7F"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(commands::open::browser_command(c.platform, c.url), c.argv);
    }
}

}  // namespace
