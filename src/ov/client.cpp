#include <ov/client.hpp>

#include <ov/curl_transfer.hpp>
#include <ov/receiver.hpp>
#include <support/http_status.hpp>
#include <support/json/writer.hpp>
#include <support/log.hpp>
#include <support/text.hpp>
#include <support/unicode.hpp>
#include <support/url.hpp>

#include <algorithm>
#include <functional>
#include <thread>
#include <utility>

namespace ov::client {

// One request to the tracker, before the client's token and options are added.
struct TrackerRequest {
    Method method = Method::get;
    const std::string& url;
    std::string_view accept;
    const std::string* json_body = nullptr;
    const StreamedPart* upload = nullptr;
    const BodySink* sink = nullptr;  // where a file download's successful body goes
};

namespace {

constexpr std::string_view k_log_target = "ov::ov::client";

using support::http_status::is_success;

bool is_server_error(std::uint16_t status) { return status >= 500 && status <= 599; }

ClientError status_error(Answer answer, const std::string& url) {
    return ClientError{
        ClientError::Status{answer.status, support::url::without_password(url), std::move(answer.body)}};
}

ClientError transport_error(TransportError error, const std::string& url) {
    return ClientError{ClientError::Transport{support::url::without_password(url), std::move(error)}};
}

// The rule for an answer: a success whose body was read whole.
ClientResult<Bytes> settle_answer(Answer answer, const std::string& url) {
    if (!is_success(answer.status)) {
        return std::unexpected(status_error(std::move(answer), url));
    }
    if (answer.body_error) {
        return std::unexpected(transport_error(std::move(*answer.body_error), url));
    }
    return std::move(answer.body);
}

// The rule shared by every single-attempt request.
ClientResult<Bytes> settle_once(Received received, const std::string& url) {
    if (auto* failure = std::get_if<TransportError>(&received)) {
        return std::unexpected(transport_error(std::move(*failure), url));
    }
    return settle_answer(std::get<Answer>(std::move(received)), url);
}

// Whether `content_type` is that of a web page: what a wrong base URL, a
// sign-on page or a captive proxy answers in place of the tracker's API.
std::optional<std::string> web_page_type(std::string_view content_type) {
    std::string media = support::unicode::ascii_lowercase(
        support::text::trim_ascii_blanks(content_type.substr(0, content_type.find(';'))));
    if (media == "text/html" || media == "application/xhtml+xml") {
        return media;
    }
    return std::nullopt;
}

// The rule shared by every change: that of settle_once, except that a
// success which is a web page fails, as no change of the tracker's API
// answers with one. A change that failed in transport after it went out may
// have been made.
ClientResult<Bytes> settle_change(Transfer transfer, const std::string& url) {
    if (const auto* answer = std::get_if<Answer>(&transfer.received); answer && is_success(answer->status)) {
        if (auto media = web_page_type(header_value(answer->headers, "content-type").value_or(""))) {
            return std::unexpected(ClientError{ClientError::WebPage{
                answer->status, support::url::without_password(url), std::move(*media)}});
        }
    }
    auto settled = settle_once(std::move(transfer.received), url);
    if (!settled && transfer.sent) {
        if (auto* failure = std::get_if<ClientError::Transport>(&settled.error().variant)) {
            failure->may_have_changed = true;
        }
    }
    return settled;
}

// The retry policy of reads: up to `client.options.read_attempts` sendings
// by `attempt`, the next one after a transport error or a server error; the
// first other outcome, or the last attempt's error when all failed.
ClientResult<Answer> with_get_retries(const Client& client, const std::string& url,
                                      const std::function<Transfer()>& attempt) {
    if (!check_token(client.token.expose())) {
        // Nothing is sent, and a later attempt would not change that.
        return std::unexpected(transport_error(token_refused_error(), url));
    }
    const ClientOptions& options = client.options;
    const int attempts = std::max(1, options.read_attempts);
    for (int number = 0;; ++number) {
        if (number > 0) {
            if (!options.retry_waits.empty()) {
                const std::size_t wait = std::min<std::size_t>(number, options.retry_waits.size()) - 1;
                std::this_thread::sleep_for(options.retry_waits[wait]);
            }
            if (support::log::enabled(support::log::Level::debug, k_log_target)) {
                support::log::debug(
                    k_log_target, "retrying GET",
                    {{"url", support::url::without_password(url)}, {"attempt", std::to_string(number)}});
            }
        }
        Received received = attempt().received;
        auto* failure = std::get_if<TransportError>(&received);
        if (failure == nullptr && !is_server_error(std::get<Answer>(received).status)) {
            return std::get<Answer>(std::move(received));
        }
        ClientError error = failure != nullptr ? transport_error(std::move(*failure), url)
                                               : status_error(std::get<Answer>(std::move(received)), url);
        if (number + 1 >= attempts) {
            return std::unexpected(std::move(error));
        }
    }
}

}  // namespace

Client Client::create(std::string_view base_url, std::string_view token, ClientOptions options) {
    Client client;
    client.http_ = new_handle();
    client.base_url = std::string(support::url::without_trailing_slashes(base_url));
    client.token.assign(std::string(token));
    client.options = std::move(options);
    return client;
}

Transfer Client::send(const TrackerRequest& request) const {
    const bool file = request.upload != nullptr || request.sink != nullptr;
    TransferRequest transfer_request{.method = request.method,
                                     .url = request.url,
                                     .bearer_token = token.expose(),
                                     .accept = request.accept,
                                     .json_body = request.json_body,
                                     .upload = request.upload,
                                     .max_redirects = options.max_redirects,
                                     .own_connection = request.method != Method::get};
    if (file) {
        // A file takes its time; only a stall ends it.
        transfer_request.connect_limit = options.timeout;
        if (options.timeout) {
            transfer_request.stall_limit = std::chrono::ceil<std::chrono::seconds>(*options.timeout);
        }
        transfer_request.file_transfer = true;
    } else {
        transfer_request.whole_limit = options.timeout;
    }
    // A download's body goes to its sink and is never held, so no limit applies.
    Receiver receiver(
        {.max_body = request.sink != nullptr ? std::nullopt : std::optional<std::uint64_t>(max_body_bytes()),
         .sink = request.sink,
         .error_answer_limit = options.timeout});
    return transfer(http_.get(), transfer_request, receiver);
}

ClientResult<Bytes> Client::get_with_retry(const std::string& url, std::string_view accept) const {
    const TrackerRequest request{Method::get, url, accept};
    OV_TRY_ASSIGN(auto answer, with_get_retries(*this, url, [&] { return send(request); }));
    return settle_answer(std::move(answer), url);
}

ClientResult<Bytes> Client::get_bytes(std::string_view path) const {
    return get_with_retry(base_url + std::string(path), "*/*");
}

ClientResult<Bytes> Client::post_json_bytes(std::string_view path, const nlohmann::ordered_json& body) const {
    const std::string url = base_url + std::string(path);
    const std::string text = support::json::compact(body);
    return settle_change(
        send({.method = Method::post, .url = url, .accept = "application/json", .json_body = &text}), url);
}

ClientResult<void> Client::post_ignore(std::string_view path, const nlohmann::ordered_json& body) const {
    OV_TRY(post_json_bytes(path, body));
    return {};
}

ClientResult<void> Client::delete_ignore(std::string_view path) const {
    const std::string url = base_url + std::string(path);
    OV_TRY(settle_change(send({.method = Method::del, .url = url, .accept = "application/json"}), url));
    return {};
}

ClientResult<Bytes> Client::post_streamed_bytes(std::string_view path, const StreamedPart& part) const {
    const std::string url = base_url + std::string(path);
    return settle_change(
        send({.method = Method::post, .url = url, .accept = "application/json", .upload = &part}), url);
}

ClientResult<std::uint64_t> Client::get_streamed(std::string_view path, const BodySink& sink) const {
    const std::string url = base_url + std::string(path);
    // Only attempts that gave the sink nothing are repeated: no answer at
    // all, or a server error, whose body is kept as its text.
    const TrackerRequest request{.method = Method::get, .url = url, .accept = "*/*", .sink = &sink};
    OV_TRY_ASSIGN(auto answer, with_get_retries(*this, url, [&] { return send(request); }));
    const std::uint64_t handed_over = answer.handed_over;
    OV_TRY(settle_answer(std::move(answer), url));
    return handed_over;
}

std::string encode_component(std::string_view text) {
    static constexpr char k_hex[] = "0123456789ABCDEF";
    // "." and ".." kept as they are would be dot segments, which the URL
    // parser and the server resolve by stepping up the path: an attachment
    // id ".." would name the issue itself.
    const bool dot_segment = text == "." || text == "..";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool kept = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                          (byte >= '0' && byte <= '9') || byte == '-' || (byte == '.' && !dot_segment) ||
                          byte == '_' || byte == '~';
        if (kept) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(k_hex[byte >> 4]);
            out.push_back(k_hex[byte & 0x0F]);
        }
    }
    return out;
}

}  // namespace ov::client
