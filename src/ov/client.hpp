#pragma once

#include <ov/models.hpp>
#include <support/error.hpp>
#include <support/json/error.hpp>
#include <support/unicode.hpp>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// The only place that speaks HTTP to the tracker: authenticated requests,
// the retry policy for reads, and one error value for every failure.
namespace ov::client {

// A failure of the HTTP transfer itself (connection, TLS, time-out, invalid
// URL, interrupted body), as the HTTP library describes it.
struct TransportError {
    int code = 0;         // the library's error code (0 for a URL we refused ourselves)
    std::string message;  // the library's general description of `code`
    std::string detail;   // its specific description of this failure, or empty
};

// The display text: `message`.
std::string to_string(const TransportError& error);
// The next errors in the chain, outermost first: `detail` when it adds anything.
std::vector<std::string> sources(const TransportError& error);

struct ClientError {
    // The tracker answered with a status that is not a success.
    struct Status {
        std::uint16_t status = 0;
        std::string url;   // the complete request URL
        std::string body;  // the whole body as text (invalid UTF-8 replaced), empty when unreadable
    };
    // A success whose body does not decode into the wanted record.
    struct Decode {
        std::string url;
        support::json::ParseError source;
    };
    // The request could not be sent or its answer not read.
    struct Transport {
        std::string url;
        TransportError source;
    };

    std::variant<Status, Decode, Transport> variant;
};

// "HTTP {status} from {url}: {body}", "decode response from {url}: {source}"
// or "transport error to {url}: {source}".
std::string to_string(const ClientError& error);
// The variant name with its fields by name in braces, e.g.
// `Status { status: 404, url: "…", body: "…" }`.
std::string debug_string(const ClientError& error);
// The errors below this one, outermost first: none for Status, the JSON
// reader's error for Decode, the transport error and its own causes for
// Transport.
std::vector<std::string> sources(const ClientError& error);
// A support::Error whose message is the display text and whose causes are
// the sources.
support::Error into_error(ClientError error);

// One part of a multipart/form-data body.
struct FormPart {
    std::string name;
    std::string data;                         // the part's bytes
    std::optional<std::string> file_name;     // sent as the part's filename when present
    std::optional<std::string> content_type;  // the library's choice when absent
};

struct MultipartForm {
    std::vector<FormPart> parts;
};

// Percent-encode `text` for use as one path segment or query value: ASCII
// letters, digits, '-', '.', '_' and '~' are kept, every other byte becomes
// '%' and two upper-case hexadecimal digits (a space is "%20").
std::string encode_component(std::string_view text);

// `bytes` as text, every ill-formed UTF-8 sequence replaced by U+FFFD: how
// a response body is shown in an error.
inline std::string lossy_utf8(std::string_view bytes) { return support::unicode::lossy(bytes); }

// Bytes of a response body are held in a std::string.
using Bytes = std::string;

template <class T>
using ClientResult = std::expected<T, ClientError>;

struct HandleDeleter {
    void operator()(void* handle) const;
};

// A client for one tracker instance, used for every request of one command
// in sequence. Requests reuse one connection where the server allows it,
// carry "Authorization: Bearer {token}" and "Accept", and each must finish
// within 10 seconds. Operations taking a `path` send it to `base_url` +
// `path` unchanged: callers encode components with `encode_component`.
struct Client {
    std::string base_url;  // without trailing '/'
    std::string token;
    std::unique_ptr<void, HandleDeleter> http;

    // Build a client. When the HTTP library cannot be initialised the
    // process ends with an internal-failure report (exit status 101).
    static Client create(std::string_view base_url, std::string_view token);

    Client(Client&&) noexcept = default;
    Client& operator=(Client&& other) noexcept;  // wipes the token it replaces
    ~Client();                                   // wipes the token

    // GET the complete `url` with the given Accept value; up to three
    // attempts after transport errors and 5xx answers (waits of 200 ms and
    // 800 ms), the last attempt's error when all fail.
    ClientResult<Bytes> get_with_retry(const std::string& url, std::string_view accept) const;

    // GET `path` as "application/json" and decode it as T. Decoding failures
    // are not retried.
    template <class T>
    ClientResult<T> get_json(std::string_view path) const;

    // GET `path` with "Accept: */*"; the body untouched.
    ClientResult<Bytes> get_bytes(std::string_view path) const;

    // POST `body` as compact JSON to `path` once and decode the answer as T.
    template <class T>
    ClientResult<T> post_json(std::string_view path, const nlohmann::ordered_json& body) const;

    // POST `body` as compact JSON to `path` once; the answer is dropped.
    ClientResult<void> post_ignore(std::string_view path, const nlohmann::ordered_json& body) const;

    // DELETE `path` once; the answer is dropped.
    ClientResult<void> delete_ignore(std::string_view path) const;

    // POST `form` as multipart/form-data to `path` once and decode the
    // answer as T.
    template <class T>
    ClientResult<T> post_multipart_json(std::string_view path, const MultipartForm& form) const;

    // The raw forms behind post_json and post_multipart_json: the body of a
    // successful answer.
    ClientResult<Bytes> post_json_bytes(std::string_view path, const nlohmann::ordered_json& body) const;
    ClientResult<Bytes> post_multipart_bytes(std::string_view path, const MultipartForm& form) const;

  private:
    Client() = default;
};

// ---- Requests to servers other than the tracker ----

enum class PlainMethod { get, head };

struct HeaderField {
    std::string name;   // as sent
    std::string value;  // without the surrounding spaces and tabs, bytes as sent
};

// The answer to `send_plain`.
struct PlainResponse {
    std::uint16_t status = 0;
    std::vector<HeaderField> headers;  // of the final answer, in the order sent
    Bytes body;
    // Set when the body could not be read to its end or was longer than allowed.
    std::optional<TransportError> body_error;

    // The value of the first header field called `name` (any case).
    std::optional<std::string> header(std::string_view name) const;
};

// Send one request to the complete `url` on a connection of its own, with
// the HTTP library's defaults and nothing of the tracker's: no time-out, no
// Authorization, Accept or other header of ours. Redirects are followed (at
// most 10, never from https to http); proxies and TLS as for the tracker. A
// body longer than `max_body` bytes is not read further (`body_error`).
// Transport error when no complete answer head arrived.
ClientResult<PlainResponse> send_plain(PlainMethod method, const std::string& url, std::size_t max_body);

// Decode a successful answer from `url` as T.
template <class T>
ClientResult<T> decode_response(std::string url, std::string_view bytes) {
    auto value = ov::models::from_json<T>(bytes);
    if (!value) {
        return std::unexpected(ClientError{ClientError::Decode{std::move(url), std::move(value).error()}});
    }
    return std::move(*value);
}

template <class T>
ClientResult<T> Client::get_json(std::string_view path) const {
    std::string url = base_url + std::string(path);
    auto bytes = get_with_retry(url, "application/json");
    if (!bytes) {
        return std::unexpected(std::move(bytes).error());
    }
    return decode_response<T>(std::move(url), *bytes);
}

template <class T>
ClientResult<T> Client::post_json(std::string_view path, const nlohmann::ordered_json& body) const {
    auto bytes = post_json_bytes(path, body);
    if (!bytes) {
        return std::unexpected(std::move(bytes).error());
    }
    return decode_response<T>(base_url + std::string(path), *bytes);
}

template <class T>
ClientResult<T> Client::post_multipart_json(std::string_view path, const MultipartForm& form) const {
    auto bytes = post_multipart_bytes(path, form);
    if (!bytes) {
        return std::unexpected(std::move(bytes).error());
    }
    return decode_response<T>(base_url + std::string(path), *bytes);
}

}  // namespace ov::client
