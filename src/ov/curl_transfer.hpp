#pragma once

#include <ov/client_error.hpp>
#include <ov/message.hpp>
#include <ov/receiver.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// The HTTP library and all of it that the client uses: transfer handles,
// their options (protocols, TLS, the proxy, time limits, redirects), request
// URLs, headers and bodies, and the library's callbacks into a Receiver.
// For the files of ov/ alone: nothing outside them sees the library.
namespace ov::client {

enum class Method { get, head, post, del };

// One request as a transfer sends it.
struct TransferRequest {
    Method method = Method::get;
    const std::string& url;
    // Sent as "Authorization: Bearer {token}" when not empty; a token with a
    // control character is never sent (see check_token).
    std::string_view bearer_token{};
    // The Accept value when not empty, else the library's "*/*".
    std::string_view accept{};
    // A POST body: JSON text sent as application/json, or a file sent as the
    // one part of a multipart/form-data body; neither for an empty one.
    const std::string* json_body = nullptr;
    const StreamedPart* upload = nullptr;
    // From connecting to the last byte of the answer; none for no limit.
    std::optional<std::chrono::milliseconds> whole_limit{};
    std::optional<std::chrono::milliseconds> connect_limit{};
    // Ended when less than a byte a second has moved for this long.
    std::optional<std::chrono::seconds> stall_limit{};
    // A file goes up or down: larger buffers make that cheaper.
    bool file_transfer = false;
    // How many redirects are followed, never from https to http; 0 for none
    // (a 3xx is then the answer).
    long max_redirects = 0;
    // Sent on a connection of its own: a kept-alive one may die just as the
    // request goes out, and whether the server acted on it is then unknown.
    bool own_connection = false;
};

// What one transfer brought, and whether the request went out whole or in
// part, so that a change that then failed may have been made.
struct Transfer {
    Received received;
    bool sent = false;
};

// The failure of a request whose token holds a control character (see
// check_token): it is never sent.
TransportError token_refused_error();

// A new transfer handle; the process ends with an internal failure when the
// library cannot be set up or give one.
TransferHandle new_handle();

// Send `request` on `handle` (its connections reused where the server
// allows), its answer handed to `receiver`. The library's own repetition of
// a request whose kept-alive connection died before an answer is refused: a
// request reaches the wire once a call (and once a redirect followed). A
// host outside ASCII is sent in its ASCII (punycode) form. Nothing of the
// call is left in the handle afterwards but its connections.
Transfer transfer(void* handle, const TransferRequest& request, Receiver& receiver);

}  // namespace ov::client
