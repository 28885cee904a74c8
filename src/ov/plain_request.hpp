#pragma once

#include <ov/client_error.hpp>
#include <ov/limits.hpp>
#include <ov/message.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Requests to servers other than the tracker (the package registry of
// `update`), and the token check of `auth login`: one request each, with
// nothing of the tracker client's.
namespace ov::client {

enum class PlainMethod { get, head };

// The answer to `send_plain`.
struct PlainResponse {
    std::uint16_t status = 0;
    std::vector<HeaderField> headers;  // of the final answer, in the order sent
    // The body of a success (without a sink); of any other answer the body
    // in the form errors show (see `error_body_text`).
    Bytes body;
    // Set when the body could not be read to its end or was longer than allowed.
    std::optional<TransportError> body_error;

    // The value of the first header field called `name` (any case).
    std::optional<std::string> header(std::string_view name) const;
};

// One request of `send_plain`.
struct PlainRequest {
    PlainMethod method = PlainMethod::get;
    std::string url;
    // The most of a success body that is read, whether kept or handed to
    // `sink`. A success whose Content-Length already says more is refused
    // before its body is read.
    std::size_t max_body = 0;
    // Sent as "Authorization: Bearer {token}" when not empty.
    std::string_view bearer_token{};
    // The Accept value when not empty, else the library's "*/*".
    std::string_view accept{};
    // How many redirects are followed; 0 for none (a 3xx is then the answer).
    long max_redirects = 10;
    // Takes the body of a successful answer piece by piece instead of
    // `PlainResponse::body` when set; returning false abandons the request.
    const BodySink* sink = nullptr;
    // How long an error answer is read, from the start of its head.
    std::chrono::milliseconds error_answer_limit = k_error_answer_time_limit;
};

// Send one request to the complete `request.url` on a connection of its own,
// with nothing of the tracker client's: no retry, no header of ours but the
// request's own. Redirects are followed (at most `max_redirects`, never from
// https to http); proxies and TLS as for the tracker. Connecting is bounded
// by k_plain_connect_timeout and a stalled answer by k_plain_stall_limit. A
// body longer than `max_body` bytes is not read further (`body_error`); of
// an error body only the start shown in errors is read, within
// `error_answer_limit`. Transport error when no complete answer head arrived.
ClientResult<PlainResponse> send_plain(const PlainRequest& request);

// `send_plain` of a `method` request to `url` with no header of ours.
ClientResult<PlainResponse> send_plain(PlainMethod method, const std::string& url, std::size_t max_body);

}  // namespace ov::client
