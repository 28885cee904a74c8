#include <gtest/gtest.h>

#include <commands/auth/login.hpp>
#include <string>
#include <vector>

namespace {

TEST(NormalizeBaseUrl, TrimsSpaceThenEverySlashAtTheEnd) {
    struct Case {
        std::string text;
        std::string base;
    };
    const std::vector<Case> cases = {
        {"https://yt.example.com", "https://yt.example.com"},
        {"  https://yt.example.com//  ", "https://yt.example.com"},
        {"https://yt.example.com/youtrack/", "https://yt.example.com/youtrack"},
        // Slashes hidden behind spaces go too; spaces behind slashes stay.
        {"https://x/ / ", "https://x/ "},
        {"\u00a0https://x\t\n", "https://x"},
        {" /// ", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        EXPECT_EQ(commands::auth::login::normalize_base_url(c.text), c.base);
    }
}

}  // namespace
