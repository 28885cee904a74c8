#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <ov/api.hpp>

namespace {

// A tracker under a path gives urls that hold it; one at the root of its host
// gives urls without. Either way the download goes to the tracker's own path.
TEST(AttachmentDownloadPath, TakesTheBaseUrlsPathOnce) {
    struct Case {
        const char* base;
        const char* url;
        std::optional<std::string> path;  // relative to the base URL
    };
    const Case cases[] = {
        // The base URL without a path: every url is appended.
        {"https://yt.example", "/api/files/7-2?sign=abc", "/api/files/7-2?sign=abc"},
        {"https://yt.example", "/youtrack/api/files/7-2", "/youtrack/api/files/7-2"},
        {"https://yt.example/", "/api/files/7-2", "/api/files/7-2"},
        // Under a path: a url that holds it is taken from the origin.
        {"https://yt.example/youtrack", "/youtrack/api/files/7-2?sign=abc", "/api/files/7-2?sign=abc"},
        {"https://yt.example/youtrack/", "/youtrack/api/files/7-2", "/api/files/7-2"},
        {"https://yt.example:8443/a/b", "/a/b/api/files/7-2", "/api/files/7-2"},
        {"https://yt.example/youtrack", "/api/files/7-2", "/api/files/7-2"},
        // Only a whole segment is the base URL's path.
        {"https://yt.example/youtrack", "/youtrackx/api/files/7-2", "/youtrackx/api/files/7-2"},
        {"https://yt.example/a/b", "/a/bc/files/7-2", "/a/bc/files/7-2"},
        {"https://yt.example/a/b", "/a/files/7-2", "/a/files/7-2"},
        // What leads elsewhere is left to the origin check.
        {"https://yt.example", "@evil.example/x", "@evil.example/x"},
        // Nothing that names a file: the tracker's home page.
        {"https://yt.example", "", std::nullopt},
        {"https://yt.example", "?x", std::nullopt},
        {"https://yt.example", "#x", std::nullopt},
        {"https://yt.example", "/", std::nullopt},
        {"https://yt.example", "/?sign=abc", std::nullopt},
        {"https://yt.example/youtrack", "/youtrack", std::nullopt},
        {"https://yt.example/youtrack", "/youtrack/?x", std::nullopt},
        {"https://yt.example/youtrack", "/youtrack?x", std::nullopt},
        {"https://yt.example/youtrack", "?x", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.url);
        EXPECT_EQ(ov::api::attachment_download_path(c.base, c.url), c.path);
    }
}

}  // namespace
