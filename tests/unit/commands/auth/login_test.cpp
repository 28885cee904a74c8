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

// What the login accepts before it asks for a token; the refusals and their
// messages are checked end to end.
TEST(CheckBaseUrl, AcceptsHttpAndHttpsUrlsInAnyCase) {
    for (const std::string base :
         {"https://yt.example.com", "HTTPS://YT.Example.com/youtrack", "Http://127.0.0.1:8080",
          "http://localhost:8080", "https://alice:s3cret@[::1]:443/yt", "https://xn--bcher-kva.example"}) {
        SCOPED_TRACE(base);
        const auto checked = commands::auth::login::check_base_url(base);
        EXPECT_TRUE(checked) << checked.error().message();
    }
    for (const std::string base : {"yt.example.com", "https:yt.example.com", "file:///etc", "https://"}) {
        SCOPED_TRACE(base);
        EXPECT_FALSE(commands::auth::login::check_base_url(base));
    }
}

}  // namespace
