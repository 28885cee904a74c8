#pragma once

#include <support/error.hpp>
#include <support/json/error.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The one error value of every failure of the HTTP client, and its texts.
namespace ov::client {

// A failure of the HTTP transfer itself (connection, TLS, time-out, invalid
// URL, interrupted body), as the HTTP library describes it, or as we do
// where we end a transfer ourselves.
struct TransportError {
    int code = 0;         // the library's error code (0 for a failure of our own finding)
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

template <class T>
using ClientResult = std::expected<T, ClientError>;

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

// The most of an error body that is kept and shown.
inline constexpr std::size_t k_error_body_shown_bytes = 4096;

// How an error body is shown: its first `kept` bytes (at most
// k_error_body_shown_bytes, cut before a character that would not fit) as
// text with ill-formed UTF-8 replaced by U+FFFD, followed by "… ({total}
// bytes)" when the body had `total` bytes and was longer than that, or by
// "… (more than {n} bytes)", n the bytes kept, when its length is unknown
// (`total` absent: the body was not read to its end and announced none).
std::string error_body_text(std::string_view kept, std::optional<std::uint64_t> total);

}  // namespace ov::client
