// POSIX only: the fake package registry it asks stands on the Linux side,
// as the fake tracker does.

#include <gtest/gtest.h>

#include <fake_registry/fake_registry.hpp>
#include <functional>
#include <optional>
#include <ov/plain_request.hpp>
#include <string>
#include <support/raw_server.hpp>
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

// One request of each kind a plain request is used for.
struct PlainKind {
    const char* name;
    std::function<ov::client::ClientResult<ov::client::PlainResponse>(const std::string& url)> send;
};

std::vector<PlainKind> plain_kinds(std::chrono::milliseconds error_answer_limit) {
    return {
        {"GET",
         [=](const std::string& url) {
             return send_plain({.url = url, .max_body = 1 << 20, .error_answer_limit = error_answer_limit});
         }},
        {"HEAD",
         [=](const std::string& url) {
             return send_plain({.method = PlainMethod::head,
                                .url = url,
                                .max_body = 1 << 20,
                                .error_answer_limit = error_answer_limit});
         }},
        {"GET into a sink",
         [=](const std::string& url) {
             static const ov::client::BodySink sink = [](std::string_view) { return true; };
             return send_plain(
                 {.url = url, .max_body = 1 << 20, .sink = &sink, .error_answer_limit = error_answer_limit});
         }},
    };
}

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

TEST(PlainRequest, AnAnswerCutInsideItsHeadIsATransportError) {
    for (const test_support::CutHead& head : test_support::cut_heads()) {
        for (const PlainKind& kind : plain_kinds(ov::client::k_error_answer_time_limit)) {
            SCOPED_TRACE(std::string(head.name) + ", " + kind.name);
            test_support::RawServer server({{.bytes = head.bytes}});
            const auto response = kind.send(server.base_url() + "/file");
            ASSERT_FALSE(response.has_value()) << response->status;
            EXPECT_EQ(ov::client::into_error(response.error()).chain,
                      (std::vector<std::string>{
                          "the connection closed before the answer's headers ended", "incomplete answer",
                          "transport error to " + server.base_url() + "/file: incomplete answer"}));
            EXPECT_EQ(server.requests().size(), 1U);
        }
    }
}

// An error answer whose body never ends, fast or a byte at a time, is read
// only until what is shown of it has come, or its time is up.
TEST(PlainRequest, AnErrorBodyIsReadOnlyAsFarAsItIsShown) {
    const struct {
        const char* name;
        test_support::RawReply reply;
        std::optional<std::string> body;  // the text shown, when it does not depend on timing
        // How long the error answer may take: for an endless body long enough
        // for it to end first were the body read further than shown.
        std::chrono::milliseconds limit;
    } cases[] = {
        {"endless",
         {.bytes = "HTTP/1.1 404 Not Found\r\n\r\n",
          .repeat = std::string(65536, 'e'),
          .repeat_bytes = std::size_t{64} << 20},
         std::string(4096, 'e') + "\u2026 (more than 4096 bytes)",
         std::chrono::seconds(60)},
        {"endless, announced",
         {.bytes = "HTTP/1.1 404 Not Found\r\nContent-Length: 1000000000\r\n\r\n",
          .repeat = std::string(65536, 'e'),
          .repeat_bytes = std::size_t{64} << 20},
         std::string(4096, 'e') + "\u2026 (1000000000 bytes)",
         std::chrono::seconds(60)},
        // Without an end to the reading, it would take a minute.
        {"dripping",
         {.bytes = "HTTP/1.1 404 Not Found\r\n\r\n",
          .repeat = "e",
          .repeat_bytes = 1200,
          .pause = std::chrono::milliseconds(50)},
         std::nullopt,
         std::chrono::milliseconds(500)},
    };
    for (const auto& c : cases) {
        for (const PlainKind& kind : plain_kinds(c.limit)) {
            if (std::string_view(kind.name) == "HEAD") {
                continue;
            }
            SCOPED_TRACE(std::string(c.name) + ", " + kind.name);
            test_support::RawServer server({c.reply});
            const auto response = kind.send(server.base_url() + "/file");
            ASSERT_TRUE(response.has_value()) << ov::client::to_string(response.error());
            EXPECT_EQ(response->status, 404);
            EXPECT_FALSE(response->body_error.has_value());
            if (c.body) {
                EXPECT_EQ(response->body, *c.body);
            } else {
                const std::size_t end = response->body.find_first_not_of('e');
                ASSERT_NE(end, std::string::npos) << response->body;
                EXPECT_EQ(response->body.substr(end), "\u2026 (more than " + std::to_string(end) + " bytes)");
            }
        }
    }
}

// The body of a redirect is no error body to cut: the request goes on to
// where it points, however long that body is, and takes its time there.
TEST(PlainRequest, ARedirectsBodyDoesNotEndTheRequest) {
    // The raw server closes every connection, and says so.
    const std::string redirect =
        "HTTP/1.1 302 Found\r\nLocation: /file\r\nConnection: close\r\nContent-Length: 100000\r\n\r\n" +
        std::string(100000, 'r');
    test_support::RawServer server({{.bytes = redirect},
                                    {.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n",
                                     .repeat = "x",
                                     .repeat_bytes = 12,
                                     .pause = std::chrono::milliseconds(200)}});
    // The success drips for longer than an error answer may take, and the
    // redirect before it arrives well within that on a loaded machine too.
    const auto response = send_plain({.url = server.base_url() + "/moved",
                                      .max_body = 1024,
                                      .error_answer_limit = std::chrono::seconds(2)});
    ASSERT_TRUE(response.has_value()) << ov::client::to_string(response.error());
    EXPECT_EQ(response->status, 200);
    EXPECT_FALSE(response->body_error.has_value());
    EXPECT_EQ(response->body, std::string(12, 'x'));
}
