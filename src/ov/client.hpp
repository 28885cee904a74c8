#pragma once

#include <ov/client_error.hpp>
#include <ov/limits.hpp>
#include <ov/message.hpp>
#include <ov/models.hpp>
#include <support/error.hpp>
#include <support/secret.hpp>

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The only place that speaks HTTP to the tracker: authenticated requests,
// the retry policy for reads, and one error value for every failure. The
// plain requests to other servers are in ov/plain_request.hpp.
namespace ov::client {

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

// Whether `token` can travel in a request header: CR, LF or another control
// character would end the header early and let the rest of the token pose
// as headers of its own. Fails with "token contains a control character; it
// cannot be sent in a request header".
support::Status check_token(std::string_view token);

// The settings of a client that differ between uses.
struct ClientOptions {
    // The whole-request time-out, from connecting to the last byte of the
    // body; absent for none. Transfers of files take as long as they need:
    // they fail when connecting takes this long, or no byte has moved for
    // this long (in whole seconds).
    std::optional<std::chrono::milliseconds> timeout = std::chrono::seconds(10);
    // How many times a GET is sent at most (get_with_retry).
    int read_attempts = 3;
    // The waits before the second, third, … sending of a GET; an attempt
    // beyond them waits as long as the last. Empty for none.
    std::vector<std::chrono::milliseconds> retry_waits = {std::chrono::milliseconds(200),
                                                          std::chrono::milliseconds(800)};
    // How many redirects are followed; 0 for none (a 3xx is then an answer
    // like any other).
    long max_redirects = 0;
};

struct TrackerRequest;
struct Transfer;

// A client for one tracker instance, used for every request of one command
// in sequence: it is neither copyable nor shared between threads, as its
// connection handle serves one transfer at a time. Reads reuse one
// connection where the server allows it; changes (POST, DELETE, uploads)
// each open a connection of their own, so that none is ever sent twice.
// Each request reaches the wire once per attempt: the HTTP library's own
// repetition of a request whose kept-alive connection died before the
// answer is refused (a transport error). A host outside ASCII is sent in its
// ASCII (punycode) form; errors show the URL as written. Requests go through
// the proxy that support::proxy chooses from the environment, carry
// "Authorization: Bearer {token}" and "Accept", and each must finish within
// the options' time-out (10 seconds by default). Operations taking a `path`
// send it to `base_url` + `path` unchanged: callers encode components with
// `encode_component`. Success bodies are held up to max_body_bytes(); of an
// error body only the start shown in errors is read (error_body_text),
// within the options' time-out. A change that fails after it was sent says
// that the tracker may have made it. URLs in errors show a password as "***".
struct Client {
    std::string base_url;  // without trailing '/'
    support::SecretString token;
    ClientOptions options;

    // Build a client. When the HTTP library cannot be initialised the
    // process ends with an internal-failure report (exit status 101). The
    // token is not checked here: see check_token; a request with a token
    // that fails it is never sent.
    static Client create(std::string_view base_url, std::string_view token, ClientOptions options = {});

    Client(Client&&) noexcept = default;
    Client& operator=(Client&&) noexcept = default;  // the token it replaces is wiped

    // GET the complete `url` with the given Accept value; up to
    // `options.read_attempts` attempts after transport errors and 5xx
    // answers (after the waits of `options.retry_waits`), the last attempt's
    // error when all fail.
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

    // Transfers of files, which may take longer than the time-out: they fail
    // by time-out only when no byte has moved for that long (10 seconds by
    // default).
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

    // Send `request` once on the connection handle with the client's token
    // and options.
    Transfer send(const TrackerRequest& request) const;

    TransferHandle http_;
};

}  // namespace ov::client
