#pragma once

#include <ov/models.hpp>
#include <support/error.hpp>
#include <support/json/error.hpp>
#include <support/secret.hpp>
#include <support/url.hpp>

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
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
// A support::Error whose message is the display text and whose causes are
// the sources.
support::Error into_error(const TransportError& error);

struct ClientError {
    // The tracker answered with a status that is not a success.
    struct Status {
        std::uint16_t status = 0;
        std::string url;   // the complete request URL, a password in it shown as "***"
        std::string body;  // the body as shown in errors (see `error_body_text`), empty when unreadable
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
        // A change that failed after it was sent (a time-out, a connection
        // closed before or during the answer): the tracker may have made it.
        bool may_have_changed = false;
    };
    // A change answered with a success that is a web page (a wrong base URL,
    // a sign-on or captive proxy), not an answer of the tracker's API.
    struct WebPage {
        std::uint16_t status = 0;
        std::string url;
        std::string media_type;  // the answer's Content-Type without parameters, lower-cased
    };

    std::variant<Status, Decode, Transport, WebPage> variant;
};

// "HTTP {status} from {url}: {body}", "decode response from {url}: {source}",
// "transport error to {url}: {source}" or "HTTP {status} from {url}: the
// answer is a web page ({media_type}), not the tracker's API".
std::string to_string(const ClientError& error);
// The variant name with its fields by name in braces, e.g.
// `Status { status: 404, url: "…", body: "…" }`.
std::string debug_string(const ClientError& error);
// The errors below this one, outermost first: none for Status and WebPage,
// the JSON reader's error for Decode, the transport error and its own causes
// for Transport, followed for a change that may have been made by "the
// tracker may have made the change already; check before repeating it".
std::vector<std::string> sources(const ClientError& error);
// A support::Error whose message is the display text and whose causes are
// the sources.
support::Error into_error(ClientError error);

// A file sent as the one part of a multipart/form-data body, read while it
// is sent rather than held in memory. No content type is set for the part.
struct StreamedPart {
    std::string name;
    std::string file_name;
    std::uint64_t size = 0;  // the bytes `read_at` will provide
    // Copy the bytes from `offset` on into `buffer`: the count copied (0 only
    // at the end), or nullopt when reading failed, which abandons the request.
    std::function<std::optional<std::size_t>(std::uint64_t offset, std::span<char> buffer)> read_at;
};

// Takes the body of a successful streamed answer piece by piece, in order;
// returning false abandons the request.
using BodySink = std::function<bool(std::string_view piece)>;

// Whether the request URL `url` reaches the same scheme, host, port and
// credentials as `base_url`, both read the way requests read them (a
// `base_url` that does not parse matches nothing); nothing when `url` itself
// does not parse, as a request to it fails before anything is sent.
std::optional<bool> same_origin(std::string_view base_url, std::string_view url);

// Percent-encode `text` for use as one path segment or query value: ASCII
// letters, digits, '-', '.', '_' and '~' are kept, every other byte becomes
// '%' and two upper-case hexadecimal digits (a space is "%20"). The dots of
// "." and ".." are encoded too, so that neither is taken for a dot segment.
std::string encode_component(std::string_view text);

// The most of a success body that is held in memory; a longer answer fails
// as "response too large" instead of growing without limit, at once when its
// Content-Length says so. A build with its tests takes a lower limit from
// the environment variable OV_TEST_MAX_BODY_BYTES (see max_body_bytes).
inline constexpr std::size_t k_max_body_bytes = std::size_t{64} << 20;

// The limit in force: k_max_body_bytes, or in a build with its tests the
// value of OV_TEST_MAX_BODY_BYTES when that is a smaller positive number of
// bytes, so that tests cross the limit without moving 64 MiB.
std::size_t max_body_bytes();

// The most of an error body that is kept and shown.
inline constexpr std::size_t k_error_body_shown_bytes = 4096;

// How an error body is shown: its first `kept` bytes (at most
// k_error_body_shown_bytes, cut before a character that would not fit) as
// text with ill-formed UTF-8 replaced by U+FFFD, followed by "… ({total}
// bytes)" when the body had `total` bytes and was longer than that, or by
// "… (more than {n} bytes)", n the bytes kept, when its length is unknown
// (`total` absent: the body was not read to its end and announced none).
std::string error_body_text(std::string_view kept, std::optional<std::uint64_t> total);

// An error answer is read for at most this long from the start of its head,
// so that an error body which never ends, or drips, is not waited for: what
// of it is shown arrives long before. Requests that have a whole-request
// time-out use that instead.
inline constexpr std::chrono::seconds k_error_answer_time_limit{10};

// Whether `token` can travel in a request header: CR, LF or another control
// character would end the header early and let the rest of the token pose
// as headers of its own. Fails with "token contains a control character; it
// cannot be sent in a request header".
support::Status check_token(std::string_view token);

// The settings of a client that differ between uses.
struct ClientOptions {
    // The whole-request time-out, from connecting to the last byte of the
    // body; absent for none.
    std::optional<std::chrono::milliseconds> timeout = std::chrono::seconds(10);
    // How many times a GET is sent at most (get_with_retry).
    int read_attempts = 3;
    // How many redirects are followed; 0 for none (a 3xx is then an answer
    // like any other).
    long max_redirects = 0;
};

// Bytes of a response body are held in a std::string.
using Bytes = std::string;

template <class T>
using ClientResult = std::expected<T, ClientError>;

struct HandleDeleter {
    void operator()(void* handle) const;
};

// A client for one tracker instance, used for every request of one command
// in sequence. Reads reuse one connection where the server allows it;
// changes (POST, DELETE, uploads) each open a connection of their own, so
// that none is ever sent twice. Each request reaches the wire once per
// attempt: the HTTP library's own repetition of a request whose kept-alive
// connection died before the answer is refused (a transport error). A host
// outside ASCII is sent in its ASCII (punycode) form; errors show the URL as
// written. Requests go through the proxy that support::proxy chooses from
// the environment, carry "Authorization: Bearer {token}" and "Accept", and
// each must finish within the options' time-out (10 seconds by default).
// Operations taking a `path` send it to `base_url` + `path` unchanged:
// callers encode components with `encode_component`. Success bodies are
// held up to max_body_bytes(); of an error body only the start shown in
// errors is read (error_body_text), within the options' time-out. A change
// that fails after it was sent says that the tracker may have made it. URLs
// in errors show a password as "***".
struct Client {
    std::string base_url;  // without trailing '/'
    support::SecretString token;
    ClientOptions options;
    std::unique_ptr<void, HandleDeleter> http;

    // Build a client. When the HTTP library cannot be initialised the
    // process ends with an internal-failure report (exit status 101). The
    // token is not checked here: see check_token; a request with a token
    // that fails it is never sent.
    static Client create(std::string_view base_url, std::string_view token, ClientOptions options = {});

    Client(Client&&) noexcept = default;
    Client& operator=(Client&&) noexcept = default;  // the token it replaces is wiped

    // GET the complete `url` with the given Accept value; up to
    // `options.read_attempts` attempts after transport errors and 5xx
    // answers (waits of 200 ms, then 800 ms), the last attempt's error when
    // all fail.
    ClientResult<Bytes> get_with_retry(const std::string& url, std::string_view accept) const;

    // GET `path` as "application/json" and decode it as T. Decoding failures
    // are not retried. This and the other decoding requests are defined in
    // ov/decoding.hpp.
    template <class T>
    ClientResult<T> get_json(std::string_view path) const;

    // GET `path` with "Accept: */*"; the body untouched. Kept for the
    // interface; unused by the commands.
    ClientResult<Bytes> get_bytes(std::string_view path) const;

    // Changes: a success answered with a web page (Content-Type text/html or
    // application/xhtml+xml) fails as ClientError::WebPage.
    //
    // POST `body` as compact JSON to `path` once and decode the answer as T.
    template <class T>
    ClientResult<T> post_json(std::string_view path, const nlohmann::ordered_json& body) const;

    // POST `body` as compact JSON to `path` once; the answer is dropped.
    ClientResult<void> post_ignore(std::string_view path, const nlohmann::ordered_json& body) const;

    // DELETE `path` once; the answer is dropped.
    ClientResult<void> delete_ignore(std::string_view path) const;

    // The raw form behind post_json: the body of a successful answer.
    ClientResult<Bytes> post_json_bytes(std::string_view path, const nlohmann::ordered_json& body) const;

    // Transfers of files, which may take longer than 10 seconds: they fail
    // by time-out only when no byte has moved for 10 seconds.
    //
    // POST `part` as a multipart/form-data body to `path` once and decode
    // the answer as T.
    template <class T>
    ClientResult<T> post_streamed_json(std::string_view path, const StreamedPart& part) const;
    ClientResult<Bytes> post_streamed_bytes(std::string_view path, const StreamedPart& part) const;
    // GET `path` with "Accept: */*" and the retries of get_with_retry, handing
    // the body of a successful answer to `sink` instead of holding it; the
    // number of bytes handed over. Only attempts that handed nothing over are
    // repeated.
    ClientResult<std::uint64_t> get_streamed(std::string_view path, const BodySink& sink) const;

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
    // The most of a body that is read. A success whose Content-Length
    // already says more is refused before its body is read.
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

// Connecting may take this long.
inline constexpr std::chrono::seconds k_plain_connect_timeout{10};
// A plain request is abandoned when less than a byte a second has moved for
// this long, however long it takes in all. A build with the test suite lowers
// it to the whole seconds in OV_TEST_PLAIN_STALL_SECONDS, for the tests of a
// server that stops sending; other builds ignore that variable.
inline constexpr std::chrono::seconds k_plain_stall_limit{60};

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
