#include <gtest/gtest.h>

#include <fake_registry/fake_registry.hpp>
#include <ov/client.hpp>
#include <string>
#include <vector>

using ov::client::PlainMethod;
using ov::client::send_plain;

namespace {

struct PlainServer {
    fake::FakeRegistry registry;
    PlainServer() {
        registry.put("/file", {.body = "twelve bytes", .last_modified = "Tue, 15 Dec 2026 19:13:58 GMT"});
        registry.put(
            "/moved",
            {.body = "elsewhere", .status = 302, .headers = {{"Location", "/file"}, {"X-Old", "1"}}});
        registry.start();
    }
    std::string url(const std::string& path) const { return registry.base_url() + path; }
};

}  // namespace

TEST(PlainRequest, HeadAndGetGiveStatusHeadersAndBody) {
    PlainServer server;
    struct Case {
        const char* name;
        PlainMethod method;
        std::string path;
        std::uint16_t status;
        std::string body;
    };
    const Case cases[] = {
        {"HEAD", PlainMethod::head, "/file", 200, ""},
        {"GET", PlainMethod::get, "/file", 200, "twelve bytes"},
        {"GET of a missing file", PlainMethod::get, "/none", 404, "not found"},
        {"redirect followed", PlainMethod::get, "/moved", 200, "twelve bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto response = send_plain(c.method, server.url(c.path), 1024);
        ASSERT_TRUE(response.has_value()) << ov::client::to_string(response.error());
        EXPECT_EQ(response->status, c.status);
        EXPECT_EQ(response->body, c.body);
        EXPECT_EQ(response->body_error.has_value(), false);
        if (c.status == 200) {
            EXPECT_EQ(response->header("last-modified"), "Tue, 15 Dec 2026 19:13:58 GMT");
            // Only the final answer's header fields.
            EXPECT_EQ(response->header("X-Old"), std::nullopt);
        }
    }
    for (const auto& request : server.registry.requests()) {
        EXPECT_EQ(request.header("Authorization"), std::nullopt);
    }
}

TEST(PlainRequest, BodyBeyondTheLimitIsNotRead) {
    PlainServer server;
    const auto response = send_plain(PlainMethod::get, server.url("/file"), 11);
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->status, 200);
    ASSERT_TRUE(response->body_error.has_value());
    EXPECT_EQ(response->body_error->message, "response body too large");
    EXPECT_EQ(response->body_error->detail, "the body is longer than 11 bytes");

    const auto exact = send_plain(PlainMethod::get, server.url("/file"), 12);
    ASSERT_TRUE(exact.has_value());
    EXPECT_FALSE(exact->body_error.has_value());
}

TEST(PlainRequest, UrlWithoutSchemeIsATransportError) {
    const auto response = send_plain(PlainMethod::get, "127.0.0.1/file", 10);
    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(ov::client::to_string(response.error()), "transport error to 127.0.0.1/file: invalid URL");
}
