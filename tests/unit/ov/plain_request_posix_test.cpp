// POSIX only: the fake package registry it asks stands on the Linux side,
// as the fake tracker does.

#include <gtest/gtest.h>

#include <fake_registry/fake_registry.hpp>
#include <optional>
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
    server.registry.put("/chunked", {.body = "twelve bytes", .chunked = true});
    struct Case {
        const char* name;
        std::string path;
        std::size_t max_body;
        std::optional<std::string> body_error;  // its detail
    };
    const Case cases[] = {
        {"announced beyond the limit", "/file", 11,
         "the answer announces 12 bytes, more than the 11 allowed"},
        {"announced at the limit", "/file", 12, std::nullopt},
        {"grows beyond the limit", "/chunked", 11, "the body is longer than 11 bytes"},
        {"grows to the limit", "/chunked", 12, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto response = send_plain(PlainMethod::get, server.url(c.path), c.max_body);
        ASSERT_TRUE(response.has_value());
        EXPECT_EQ(response->status, 200);
        ASSERT_EQ(response->body_error.has_value(), c.body_error.has_value());
        if (c.body_error) {
            EXPECT_EQ(response->body_error->message, "response body too large");
            EXPECT_EQ(response->body_error->detail, *c.body_error);
        } else {
            EXPECT_EQ(response->body, "twelve bytes");
        }
    }
    // HEAD answers announce the size of what GET would send.
    const auto head = send_plain(PlainMethod::head, server.url("/file"), 11);
    ASSERT_TRUE(head.has_value());
    EXPECT_FALSE(head->body_error.has_value());
}

TEST(PlainRequest, SinkTakesASuccessfulBodyAndNothingElse) {
    PlainServer server;
    server.registry.put("/missing", {.body = "no such file", .status = 404});
    server.registry.put("/announced", {.body = "a few bytes", .content_length = 1000});
    server.registry.put("/chunked", {.body = "twelve bytes", .chunked = true});
    struct Case {
        const char* name;
        std::string path;
        std::size_t max_body;
        std::uint16_t status;
        std::string streamed;                   // what the sink took
        std::string body;                       // what the response kept
        std::optional<std::string> body_error;  // its detail
    };
    const Case cases[] = {
        {"success", "/file", 1024, 200, "twelve bytes", "", std::nullopt},
        {"redirect followed", "/moved", 1024, 200, "twelve bytes", "", std::nullopt},
        {"error body kept as errors show it", "/missing", 1024, 404, "", "no such file", std::nullopt},
        {"body beyond the limit", "/chunked", 11, 200, "", "", "the body is longer than 11 bytes"},
        // Refused from its head: not a byte of the body is taken.
        {"announced beyond the limit", "/announced", 999, 200, "", "",
         "the answer announces 1000 bytes, more than the 999 allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string streamed;
        const ov::client::BodySink sink = [&](std::string_view piece) {
            streamed += piece;
            return true;
        };
        const auto response = send_plain({.url = server.url(c.path), .max_body = c.max_body, .sink = &sink});
        ASSERT_TRUE(response.has_value()) << ov::client::to_string(response.error());
        EXPECT_EQ(response->status, c.status);
        EXPECT_EQ(streamed, c.streamed);
        EXPECT_EQ(response->body, c.body);
        ASSERT_EQ(response->body_error.has_value(), c.body_error.has_value());
        if (c.body_error) {
            EXPECT_EQ(response->body_error->message, "response body too large");
            EXPECT_EQ(response->body_error->detail, *c.body_error);
        }
    }

    // A sink that refuses a piece ends the transfer.
    const ov::client::BodySink refusing = [](std::string_view) { return false; };
    const auto refused = send_plain({.url = server.url("/file"), .max_body = 1024, .sink = &refusing});
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->body_error.has_value());
}

TEST(PlainRequest, CarriesOnlyTheHeadersAskedFor) {
    PlainServer server;
    const auto plain = send_plain(PlainMethod::get, server.url("/file"), 1024);
    ASSERT_TRUE(plain.has_value());
    const auto checked = send_plain({.url = server.url("/moved"),
                                     .max_body = 1024,
                                     .bearer_token = "t0k",
                                     .accept = "application/json",
                                     .max_redirects = 0});
    ASSERT_TRUE(checked.has_value());
    // Not followed: the redirect is the answer, and the token goes nowhere else.
    EXPECT_EQ(checked->status, 302);
    const auto sent = server.registry.requests();
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_EQ(sent[0].header("Authorization"), std::nullopt);
    EXPECT_EQ(sent[0].header("Accept"), "*/*");
    EXPECT_EQ(sent[1].header("Authorization"), "Bearer t0k");
    EXPECT_EQ(sent[1].header("Accept"), "application/json");

    // A token that would end its header early is never sent.
    const auto refused =
        send_plain({.url = server.url("/file"), .max_body = 1024, .bearer_token = "t\r\nX: 1"});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(server.registry.requests().size(), 2U);
}

TEST(PlainRequest, UrlWithoutSchemeIsATransportError) {
    const auto response = send_plain(PlainMethod::get, "127.0.0.1/file", 10);
    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(ov::client::to_string(response.error()), "transport error to 127.0.0.1/file: invalid URL");
}
