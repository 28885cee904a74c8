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
        {"windows, metacharacters percent-encoded",
         Platform::windows,
         hostile,
         {"cmd", "/C", "start", "",
          "https://yt.example.com/issue/A-1%26calc%7Cx%3Ey%5E%28%25PATH%25%29%21%22q%22%20%2C%3B%3D%60"}},
        {"windows, control characters",
         Platform::windows,
         plain + "\n\t",
         {"cmd", "/C", "start", "", plain + "%0A%09"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(commands::open::browser_command(c.platform, c.url), c.argv);
    }
}

}  // namespace
