// The client's handling of answers: the input is the raw bytes a server on
// 127.0.0.1 sends back (status line, header lines, a body by length, in
// chunks or up to the end of the connection, cut anywhere) before it closes
// the connection, to every kind of request. Each request ends with a value
// or with an error that says what went wrong, and the kinds that read the
// same answer agree on it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <ov/client.hpp>
#include <ov/plain_request.hpp>
#include <support/raw_server.hpp>

#include "fuzz_input.hpp"

namespace {

namespace client = ov::client;

constexpr std::size_t k_plain_max_body = 1024;
// U+FFFD for every byte, and the length that follows.
constexpr std::size_t k_longest_shown_error = 3 * client::k_error_body_shown_bytes + 64;

// An error's text, checked for a cause: a transport error always names one.
std::string checked_text(const client::ClientError& error) {
    if (const auto* transport = std::get_if<client::ClientError::Transport>(&error.variant)) {
        fuzz::require(!transport->source.message.empty() && transport->source.message != "No error");
    }
    if (const auto* status = std::get_if<client::ClientError::Status>(&error.variant)) {
        fuzz::require(status->body.size() <= k_longest_shown_error);
    }
    const std::string text = client::to_string(error);
    fuzz::require(!text.empty());
    return text;
}

// The body, or the error's text after a mark no body of the input can hold
// in full (the input is far shorter than a shown error).
template <class T>
std::string outcome(const client::ClientResult<T>& result, const std::string& body) {
    return result ? body : "\n\x01 error: " + checked_text(result.error());
}

std::string plain_outcome(const client::ClientResult<client::PlainResponse>& result,
                          const std::string& body) {
    if (!result) {
        return "\n\x01 error: " + checked_text(result.error());
    }
    fuzz::require(result->status >= 200 && result->status <= 999);
    if (result->body_error) {
        fuzz::require(!result->body_error->message.empty() && result->body_error->message != "No error");
        return "\n\x01 body error: " + result->body_error->message;
    }
    fuzz::require(body.size() <= k_plain_max_body || result->status < 200 || result->status > 299);
    return std::to_string(result->status) + " " + body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool environment = [] {
        // Whatever proxies the machine uses are not ours to reach.
        for (const char* name : {"HTTP_PROXY", "http_proxy", "ALL_PROXY", "all_proxy"}) {
            ::unsetenv(name);
        }
        return true;
    }();
    (void)environment;
    const std::string answer(fuzz::text_of(data, size));
    constexpr int k_requests = 7;
    test_support::RawServer server(std::vector<test_support::RawReply>(k_requests, {.bytes = answer}),
                                   std::chrono::seconds(20));
    // A client a request, so that none goes out on the connection of the
    // one before, which the server has closed.
    const auto tracker = [&] {
        return client::Client::create(server.base_url(), "perm:t",
                                      {.timeout = std::chrono::seconds(5), .read_attempts = 1});
    };

    const auto read = tracker().get_bytes("/api/x");
    std::string streamed;
    const client::BodySink sink = [&](std::string_view piece) {
        streamed += piece;
        return true;
    };
    const auto downloaded = tracker().get_streamed("/api/x", sink);
    if (downloaded) {
        fuzz::require(*downloaded == streamed.size());
    }
    // A read and a download of the same answer end the same way, but for
    // the limit of bodies held in memory, which a download does not have.
    const auto* refused = read ? nullptr : std::get_if<client::ClientError::Transport>(&read.error().variant);
    if (refused == nullptr || refused->source.message != "response body too large") {
        fuzz::require(outcome(read, read.value_or("")) == outcome(downloaded, streamed));
    }

    const auto changed = tracker().post_json_bytes("/api/x", nlohmann::ordered_json::object());
    const std::string part_bytes = "part";
    const client::StreamedPart part{
        "file", "f.txt", part_bytes.size(),
        [&](std::uint64_t offset, std::span<char> buffer) -> std::optional<std::size_t> {
            const std::string_view rest = std::string_view(part_bytes).substr(offset);
            const std::size_t n = std::min(rest.size(), buffer.size());
            rest.copy(buffer.data(), n);
            return n;
        }};
    const auto uploaded = tracker().post_streamed_bytes("/api/x", part);
    // A change and an upload answered alike end alike.
    fuzz::require(outcome(changed, changed.value_or("")) == outcome(uploaded, uploaded.value_or("")));

    const auto plain = client::send_plain({.url = server.base_url() + "/f",
                                           .max_body = k_plain_max_body,
                                           .max_redirects = 0,
                                           .error_answer_limit = std::chrono::seconds(5)});
    std::string plain_streamed;
    const client::BodySink plain_sink = [&](std::string_view piece) {
        plain_streamed += piece;
        return true;
    };
    const auto plain_downloaded = client::send_plain({.url = server.base_url() + "/f",
                                                      .max_body = k_plain_max_body,
                                                      .max_redirects = 0,
                                                      .sink = &plain_sink,
                                                      .error_answer_limit = std::chrono::seconds(5)});
    const bool plain_success = plain && plain->status >= 200 && plain->status <= 299;
    const std::string kept = plain ? plain->body : "";
    fuzz::require(plain_outcome(plain, kept) ==
                  plain_outcome(plain_downloaded, plain_success
                                                      ? plain_streamed
                                                      : (plain_downloaded ? plain_downloaded->body : "")));
    const auto head = client::send_plain({.method = client::PlainMethod::head,
                                          .url = server.base_url() + "/f",
                                          .max_body = k_plain_max_body,
                                          .max_redirects = 0,
                                          .error_answer_limit = std::chrono::seconds(5)});
    plain_outcome(head, head ? head->body : "");
    return 0;
}
