#include <gtest/gtest.h>

#include <ov/client.hpp>

#include <optional>
#include <string>

namespace {

TEST(ClientSameOrigin, ComparesSchemeHostPortAndCredentialsAsRequestsReadThem) {
    struct Case {
        const char* name;
        std::string base;
        std::string url;
        std::optional<bool> same;
    };
    const Case cases[] = {
        {"a path on the tracker", "https://t.example", "https://t.example/api/files/1?sign=x", true},
        {"under a base path", "https://t.example/yt", "https://t.example/yt/api/files/1", true},
        {"the default port written out", "https://t.example", "https://t.example:443/x", true},
        {"the host in other letter case", "https://t.example", "https://T.Example/x", true},
        {"the base URL turned into a user name", "https://t.example", "https://t.example@evil.example/x",
         false},
        {"the host extended", "https://t.example", "https://t.example.evil.example/x", false},
        {"another port", "http://127.0.0.1:8080", "http://127.0.0.1:8081/x", false},
        {"another scheme", "https://t.example", "http://t.example/x", false},
        {"credentials added", "https://t.example", "https://u:p@t.example/x", false},
        {"a base URL that does not parse", "t.example", "https://t.example/x", false},
        {"a URL that does not parse", "http://127.0.0.1:8080", "http://127.0.0.1:8080:9/x", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ov::client::same_origin(c.base, c.url), c.same);
    }
}

}  // namespace
