#include <ov/receiver.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace {

using ov::client::Answer;
using ov::client::Receiver;
using ov::client::ReceiveRules;
using ov::client::TransferEnd;
using ov::client::TransportError;

// An answer as the HTTP library hands it over: head lines with the status
// it read from each head's status line, then body pieces, then its end.
struct Delivery {
    std::vector<std::pair<std::string, long>> lines;
    std::vector<std::string> pieces;
    TransferEnd end{};
};

// One head: its status line (whose code the library reports with every
// line of the head), `fields`, and the blank line unless `cut`.
std::vector<std::pair<std::string, long>> head(long status, const std::vector<std::string>& fields,
                                               bool cut = false) {
    std::vector<std::pair<std::string, long>> lines{
        {"HTTP/1.1 " + std::to_string(status) + " X\r\n", status}};
    for (const std::string& field : fields) {
        lines.emplace_back(field + "\r\n", status);
    }
    if (!cut) {
        lines.emplace_back("\r\n", status);
    }
    return lines;
}

// Feed `delivery` as far as the receiver takes it, and finish.
ov::client::Received receive(const ReceiveRules& rules, const Delivery& delivery, std::size_t* pieces_taken) {
    Receiver receiver(rules);
    bool going = true;
    for (const auto& [line, status] : delivery.lines) {
        going = going && receiver.header_line(line, status);
    }
    std::size_t taken = 0;
    for (const std::string& piece : delivery.pieces) {
        if (!going) {
            break;
        }
        going = receiver.body_piece(piece);
        ++taken;
    }
    if (pieces_taken != nullptr) {
        *pieces_taken = taken;
    }
    TransferEnd end = delivery.end;
    if (!going && end.kind == TransferEnd::Kind::complete) {
        // The library's end of a transfer that the receiver stopped.
        end = TransferEnd{TransferEnd::Kind::failed,
                          {23, "Failed writing received data to disk/application", ""}};
    }
    return receiver.finish(end);
}

TEST(Receiver, FinalAnswersLimitsAndErrorBodies) {
    using Kind = TransferEnd::Kind;
    const TransferEnd partial{Kind::closed, {18, "Transferred a partial file", "transfer closed"}};
    const TransferEnd timed_out{Kind::timed_out, {28, "Timeout was reached", ""}};
    const std::vector<std::string> e4096(1, std::string(4096, 'e'));
    struct Case {
        const char* name;
        ReceiveRules rules;
        Delivery delivery;
        std::optional<std::uint16_t> status;  // none: a transport error
        std::string body;                     // or the transport error's message
        std::string detail;                   // of the body error or transport error
        std::size_t pieces_taken;
    };
    std::vector<std::pair<std::string, long>> informational = head(100, {});
    for (auto& line : head(201, {"Content-Type: application/json"})) {
        informational.push_back(line);
    }
    const std::vector<Case> cases = {
        {"a success, whole",
         {.max_body = 10},
         {head(200, {"Content-Length: 5"}), {"ab", "cde"}},
         200,
         "abcde",
         "",
         2},
        {"an informational head, then the final one", {}, {informational, {"{}"}}, 201, "{}", "", 1},
        {"announced over the limit: refused before the body",
         {.max_body = 10},
         {head(200, {"Content-Length: 0011"}), {"x"}},
         200,
         "response body too large",
         "the answer announces 11 bytes, more than the 10 allowed",
         0},
        {"a HEAD answer announces the GET answer's length",
         {.max_body = 10, .body_expected = false},
         {head(200, {"Content-Length: 11"}), {}},
         200,
         "",
         "",
         0},
        {"growing over the limit",
         {.max_body = 4},
         {head(200, {}), {"abc", "de"}},
         200,
         "response body too large",
         "the body is longer than 4 bytes",
         2},
        {"an error body over the limit is no success body",
         {.max_body = 1},
         {head(404, {}), {"gone"}},
         404,
         "gone",
         "",
         1},
        {"an error body is read as far as it is shown",
         {},
         {head(500, {}), {std::string(4000, 'e'), std::string(97, 'e'), "never read"}},
         500,
         std::string(4096, 'e') + "\u2026 (more than 4096 bytes)",
         "",
         2},
        {"with its announced length",
         {},
         {head(500, {"Content-Length: 9000"}), {std::string(5000, 'e')}},
         500,
         std::string(4096, 'e') + "\u2026 (9000 bytes)",
         "",
         1},
        {"an error answer whose time is up",
         {.error_answer_limit = std::chrono::milliseconds(0)},
         {head(503, {}), {"busy", "never read"}},
         503,
         "busy\u2026 (more than 4 bytes)",
         "",
         1},
        {"an error answer that timed out has been read",
         {},
         {head(503, {}), {"bu"}, timed_out},
         503,
         "bu\u2026 (more than 2 bytes)",
         "",
         1},
        {"an error body cut by the connection is unreadable",
         {},
         {head(404, {"Content-Length: 9"}), {"gon"}, partial},
         404,
         "Transferred a partial file",
         "transfer closed",
         1},
        {"a success cut by the connection",
         {},
         {head(200, {"Content-Length: 9"}), {"abc"}, partial},
         200,
         "Transferred a partial file",
         "transfer closed",
         1},
        {"the trailers of a chunked body change nothing",
         {.max_body = 10},
         {[] {
              auto lines = head(200, {"Transfer-Encoding: chunked"});
              lines.emplace_back("Content-Length: 99\r\n", 200);
              lines.emplace_back("\r\n", 200);
              return lines;
          }(),
          {}},
         200,
         "",
         "",
         0},
        {"a head cut short",
         {},
         {head(200, {"Content-Type: text/plain"}, true), {}},
         std::nullopt,
         "incomplete answer",
         "the connection closed before the answer's headers ended",
         0},
        {"only an informational head",
         {},
         {head(100, {}), {}, partial},
         std::nullopt,
         "incomplete answer",
         "the connection closed before the answer's headers ended",
         0},
        {"no answer at all",
         {},
         {{}, {}, {Kind::failed, {52, "Server returned nothing", "Empty reply"}}},
         std::nullopt,
         "Server returned nothing",
         "Empty reply",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t taken = 0;
        const ov::client::Received received = receive(c.rules, c.delivery, &taken);
        EXPECT_EQ(taken, c.pieces_taken);
        if (!c.status) {
            ASSERT_TRUE(std::holds_alternative<TransportError>(received));
            EXPECT_EQ(std::get<TransportError>(received).message, c.body);
            EXPECT_EQ(std::get<TransportError>(received).detail, c.detail);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<Answer>(received));
        const Answer& answer = std::get<Answer>(received);
        EXPECT_EQ(answer.status, *c.status);
        if (answer.body_error) {
            EXPECT_EQ(answer.body, "");
            EXPECT_EQ(answer.body_error->message, c.body);
            EXPECT_EQ(answer.body_error->detail, c.detail);
        } else {
            EXPECT_EQ(answer.body, c.body);
            EXPECT_EQ(c.detail, "");
        }
    }
}

TEST(Receiver, HeadersOfTheFinalAnswerAndTheSink) {
    std::string streamed;
    const ov::client::BodySink sink = [&](std::string_view piece) {
        streamed += piece;
        return streamed.size() < 5;
    };
    std::vector<std::pair<std::string, long>> lines = head(302, {"Location: /b", "X-Old: 1"});
    for (auto& line : head(200, {"Last-Modified: Tue,", "\t15 Dec 2026", "ETag:  \"x\"  "})) {
        lines.push_back(line);
    }
    std::size_t taken = 0;
    const auto received = receive({.max_body = 8, .sink = &sink}, {lines, {"abc", "def", "ghi"}}, &taken);
    ASSERT_TRUE(std::holds_alternative<Answer>(received));
    const Answer& answer = std::get<Answer>(received);
    EXPECT_EQ(answer.status, 200);
    // Only the final answer's fields, a folded one joined, values trimmed.
    ASSERT_EQ(answer.headers.size(), 2u);
    EXPECT_EQ(ov::client::header_value(answer.headers, "last-modified"), "Tue, 15 Dec 2026");
    EXPECT_EQ(ov::client::header_value(answer.headers, "ETAG"), "\"x\"");
    EXPECT_EQ(ov::client::header_value(answer.headers, "X-Old"), std::nullopt);
    // A sink that refuses a piece ends the transfer; what it took counts.
    EXPECT_EQ(streamed, "abcdef");
    EXPECT_EQ(taken, 2u);
    EXPECT_EQ(answer.handed_over, 3u);
    EXPECT_EQ(answer.body, "");
    ASSERT_TRUE(answer.body_error.has_value());
    EXPECT_EQ(answer.body_error->code, 23);
}

}  // namespace
