#include <ov/client.hpp>

#include <support/debug_quote.hpp>
#include <support/env.hpp>
#include <support/fatal.hpp>
#include <support/http_status.hpp>
#include <support/json/writer.hpp>
#include <support/log.hpp>
#include <support/platform/env.hpp>
#include <support/platform/wipe.hpp>
#include <support/proxy.hpp>
#include <support/text.hpp>
#include <support/unicode.hpp>
#include <support/url.hpp>

#include <curl/curl.h>
#include <fmt/format.h>

#include <string.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace ov::client {

namespace {

constexpr std::string_view k_log_target = "ov::ov::client";
// File transfers: abandoned when less than a byte a second has moved for
// this long, however long they take in all.
constexpr long k_stall_seconds = 10;
// Bigger pieces than the library's default make long downloads cheaper.
constexpr long k_streamed_buffer_bytes = 256 * 1024;
// Before attempts 1 and 2; later attempts wait as long as the last.
constexpr std::array<std::chrono::milliseconds, 3> k_waits_before_attempt = {
    std::chrono::milliseconds(0), std::chrono::milliseconds(200), std::chrono::milliseconds(800)};

constexpr std::string_view k_token_refused =
    "token contains a control character; it cannot be sent in a request header";
constexpr std::string_view k_may_have_changed =
    "the tracker may have made the change already; check before repeating it";

using Clock = std::chrono::steady_clock;

// ---- errors ----

void push_unique(std::vector<std::string>& out, const std::string& text) {
    if (!text.empty() && (out.empty() || out.back() != text)) {
        out.push_back(text);
    }
}

std::string parse_error_debug(const support::json::ParseError& error) {
    return fmt::format("Error({}, line: {}, column: {})", support::debug_quote(error.message), error.line,
                       error.column);
}

// `error` as a support::Error: its display text the message, its sources
// the causes.
template <class E>
support::Error chained_error(const E& error) {
    std::vector<std::string> causes = sources(error);
    support::Error out{{causes.rbegin(), causes.rend()}};
    out.chain.push_back(to_string(error));
    return out;
}

// ---- transfers ----

void wipe(char* data, std::size_t size) {
    if (data != nullptr && size > 0) {
        support::platform::secure_zero(data, size);
    }
}

struct CurlList {
    curl_slist* head = nullptr;
    CurlList() = default;
    CurlList(const CurlList&) = delete;
    CurlList& operator=(const CurlList&) = delete;
    ~CurlList() {
        // One of the lines carries the token.
        for (curl_slist* node = head; node != nullptr; node = node->next) {
            wipe(node->data, std::strlen(node->data));
        }
        curl_slist_free_all(head);
    }
    bool append(const std::string& line) {
        curl_slist* next = curl_slist_append(head, line.c_str());
        if (next == nullptr) {
            return false;
        }
        head = next;
        return true;
    }
};

struct CurlUrl {
    CURLU* handle = curl_url();
    CurlUrl() = default;
    CurlUrl(const CurlUrl&) = delete;
    CurlUrl& operator=(const CurlUrl&) = delete;
    ~CurlUrl() { curl_url_cleanup(handle); }

    std::string part(CURLUPart which, unsigned flags = 0) const {
        char* text = nullptr;
        if (curl_url_get(handle, which, &text, flags) != CURLUE_OK || text == nullptr) {
            return {};
        }
        std::string out(text);
        curl_free(text);
        return out;
    }
};

struct CurlMime {
    curl_mime* handle = nullptr;
    explicit CurlMime(CURL* easy) : handle(curl_mime_init(easy)) {}
    CurlMime(const CurlMime&) = delete;
    CurlMime& operator=(const CurlMime&) = delete;
    ~CurlMime() { curl_mime_free(handle); }
};

enum class Method { get, post, del };

// The value of the header line `line` when its field is called `name`
// (lower-case), without the surrounding spaces.
std::optional<std::string_view> header_value(std::string_view line, std::string_view name) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos ||
        support::unicode::ascii_lowercase(support::text::trim_ascii_blanks(line.substr(0, colon))) != name) {
        return std::nullopt;
    }
    return support::text::trim_ascii_blanks(line.substr(colon + 1));
}

using support::http_status::is_success;

bool is_server_error(std::uint16_t status) { return status >= 500 && status <= 599; }

struct Request {
    Method method = Method::get;
    const std::string& url;
    std::string_view accept;
    const std::string* json_body = nullptr;
    const StreamedPart* streamed = nullptr;  // the body of a file upload
    const BodySink* sink = nullptr;          // where a file download's successful body goes
};

// An answer with its final status.
struct Answer {
    std::uint16_t status = 0;
    // For a success the whole body; for any other status the body as shown
    // in errors (error_body_text), empty when it could not be read.
    std::string body;
    // Set when the body could not be read to its end.
    std::optional<TransportError> body_error;
    // The Content-Type of the final header block as sent; empty without one.
    std::string content_type;
};

// What came back from one request, before any interpretation: an answer,
// or the failure that kept one from arriving.
using Response = std::variant<Answer, TransportError>;

// What came back from one transfer, with the body bytes given to the
// request's sink instead of the response.
struct Exchange {
    Response response;
    std::uint64_t handed_over = 0;
    // Whether the request went out (in part at least): a change that then
    // fails may have been made.
    bool sent = false;
};

// The times an error answer may take.
struct ErrorAnswerClock {
    std::optional<std::chrono::milliseconds> limit;  // from the start of its head; absent for none
    Clock::time_point head_started;                  // of the latest header block
    std::optional<Clock::time_point> deadline;       // set once an error answer's head has ended

    // At the start of a header block: of the answer to a redirect followed,
    // say, whose time starts afresh.
    void head_begins() {
        head_started = Clock::now();
        deadline.reset();
    }
    // At the end of the head of a final answer that is not a success.
    void error_head_ended() {
        if (limit) {
            deadline = head_started + *limit;
        }
    }
    bool expired() const { return deadline && Clock::now() >= *deadline; }
};

// Keep the start of an error body that is shown, and say when to stop: once
// more than that arrives or its time is up. True when `piece` is the last
// one to be read.
bool keep_error_piece(std::string& kept, std::string_view piece, const ErrorAnswerClock& clock) {
    if (kept.size() + piece.size() > k_error_body_shown_bytes) {
        kept.append(piece.substr(0, k_error_body_shown_bytes - kept.size()));
        return true;
    }
    kept.append(piece);
    return clock.expired();
}

// An error body as shown: whole when it was read to its end, else what
// arrived with the length it announced, if any.
std::string shown_error_body(std::string_view kept, std::uint64_t received, bool cut,
                             std::optional<std::uint64_t> announced) {
    if (!cut) {
        return error_body_text(kept, received);
    }
    return error_body_text(kept, announced);
}

struct ReceiveState {
    CURL* easy = nullptr;
    std::size_t limit = k_max_body_bytes;    // of a success body held in memory
    std::string body;                        // a success's body, or the start of any other
    std::size_t received = 0;                // body bytes that arrived, kept or not
    bool too_large = false;                  // a success body was longer than `limit`
    std::optional<std::uint16_t> status;     // set once a final header block ended or was refused
    std::string content_type;                // of the latest header block
    std::optional<std::uint64_t> announced;  // the Content-Length of the latest header block
    const BodySink* sink = nullptr;
    std::uint64_t handed_over = 0;  // bytes given to `sink`
    int sendings = 0;               // times the library was about to send the request
    bool resend_refused = false;
    ErrorAnswerClock error_clock;
    bool error_body_cut = false;  // an error body was not read further: what is shown had come
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* state = static_cast<ReceiveState*>(user);
    const std::size_t length = size * count;
    const bool success = state->status && is_success(*state->status);
    if (state->sink != nullptr && success) {
        // A download's body goes to its sink and is never held, so no limit applies.
        if (!(*state->sink)(std::string_view(data, length))) {
            return CURL_WRITEFUNC_ERROR;
        }
        state->handed_over += length;
        return length;
    }
    state->received += length;
    if (success) {
        if (state->received > state->limit) {
            // Returning less than was handed over ends the transfer.
            state->too_large = true;
            return 0;
        }
        state->body.append(data, length);
    } else if (keep_error_piece(state->body, std::string_view(data, length), state->error_clock)) {
        // An error body is only ever shown in part: the rest is not waited for.
        state->error_body_cut = true;
        return 0;
    }
    return length;
}

// Called by the library while a transfer runs, about once a second at
// least: an error answer whose time is up is not read further. For either
// kind of receive state.
template <class State>
int on_progress(void* user, curl_off_t /*download_total*/, curl_off_t /*downloaded*/,
                curl_off_t /*upload_total*/, curl_off_t /*uploaded*/) {
    auto* state = static_cast<State*>(user);
    if (state->error_clock.expired()) {
        state->error_body_cut = true;
        return 1;
    }
    return 0;
}

// Where a streamed part is read from, and how far.
struct StreamedRead {
    const StreamedPart* part = nullptr;
    std::uint64_t offset = 0;
    bool failed = false;  // the part could not be read: the request was abandoned
};

std::size_t on_part_read(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* read = static_cast<StreamedRead*>(user);
    const std::uint64_t left = read->part->size - std::min(read->offset, read->part->size);
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size * count, left));
    if (want == 0) {
        return 0;
    }
    const auto got = read->part->read_at(read->offset, std::span<char>(buffer, want));
    // A file that shrank while it was sent cannot provide the size announced.
    if (!got || *got == 0) {
        read->failed = true;
        return CURL_READFUNC_ABORT;
    }
    read->offset += *got;
    return *got;
}

int on_part_seek(void* user, curl_off_t offset, int origin) {
    auto* read = static_cast<StreamedRead*>(user);
    if (origin != SEEK_SET || offset < 0) {
        return CURL_SEEKFUNC_CANTSEEK;
    }
    read->offset = static_cast<std::uint64_t>(offset);
    return CURL_SEEKFUNC_OK;
}

// The value of a Content-Length field when it holds only digits; one too
// big to count is the largest number there is.
std::optional<std::uint64_t> content_length(std::string_view value) {
    if (value.empty()) {
        return std::nullopt;
    }
    std::uint64_t length = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (length > (UINT64_MAX - digit) / 10) {
            return UINT64_MAX;
        }
        length = length * 10 + digit;
    }
    return length;
}

// The status of the answer whose head has just ended, when it is a final
// one: informational answers (100 Continue) are followed by the real one.
std::optional<std::uint16_t> final_status(CURL* easy) {
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    if (code >= 200 && code <= 999) {
        return static_cast<std::uint16_t>(code);
    }
    return std::nullopt;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* state = static_cast<ReceiveState*>(user);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // Each header block (an informational one, the final one) starts afresh.
        state->content_type.clear();
        state->announced.reset();
        state->error_clock.head_begins();
    } else if (line == "\r\n" || line == "\n") {
        if (const auto status = final_status(state->easy)) {
            state->status = status;
            if (!is_success(*status)) {
                state->error_clock.error_head_ended();
            }
        }
    } else if (const auto type = header_value(line, "content-type")) {
        state->content_type = std::string(*type);
    } else if (const auto value = header_value(line, "content-length")) {
        const auto status = final_status(state->easy);
        const auto length = content_length(*value);
        state->announced = length;
        if (state->sink == nullptr && status && is_success(*status) && length && *length > state->limit) {
            // Refused before any of the body is read. The answer did come,
            // so a read is not sent again.
            state->status = status;
            state->too_large = true;
            return 0;
        }
    }
    return size * count;
}

// The library sends a request again on a fresh connection, unasked, when
// the kept-alive one it used died before any answer: the tracker may
// have acted on the first sending already. Only the first sending (and
// one per redirect followed) goes ahead.
int on_before_send(void* user, char* /*server_address*/, char* /*local_address*/, int /*server_port*/,
                   int /*local_port*/) {
    auto* state = static_cast<ReceiveState*>(user);
    long redirects = 0;
    curl_easy_getinfo(state->easy, CURLINFO_REDIRECT_COUNT, &redirects);
    ++state->sendings;
    if (state->sendings > 1 + redirects) {
        state->resend_refused = true;
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

// The library's description without the elapsed times it mentions (" after
// 4 ms", " after 10001 milliseconds"), so that the same failure always reads
// the same.
std::string without_elapsed_time(std::string_view detail) {
    static constexpr std::string_view k_after = " after ";
    std::string out;
    std::size_t i = 0;
    while (i < detail.size()) {
        if (detail.substr(i).starts_with(k_after)) {
            std::size_t end = i + k_after.size();
            while (end < detail.size() && detail[end] >= '0' && detail[end] <= '9') {
                ++end;
            }
            std::size_t skip = 0;
            for (const std::string_view unit : {" milliseconds", " ms"}) {
                if (end > i + k_after.size() && detail.substr(end).starts_with(unit)) {
                    skip = end + unit.size() - i;
                    break;
                }
            }
            if (skip > 0) {
                i += skip;
                continue;
            }
        }
        out.push_back(detail[i]);
        ++i;
    }
    return out;
}

TransportError library_error(CURLcode code, const char* detail) {
    return TransportError{static_cast<int>(code), curl_easy_strerror(code),
                          detail != nullptr ? without_elapsed_time(detail) : ""};
}

TransportError url_error(CURLUcode code) { return TransportError{0, "invalid URL", curl_url_strerror(code)}; }

TransportError too_large_error(std::size_t limit) {
    const std::string shown = limit % (std::size_t{1} << 20) == 0 ? fmt::format("{} MiB", limit >> 20)
                                                                  : fmt::format("{} bytes", limit);
    return TransportError{0, "response too large", fmt::format("the body exceeds the limit of {}", shown)};
}

TransportError head_cut_error() {
    return TransportError{0, "incomplete answer", "the connection closed before the answer's headers ended"};
}

// What a transfer that ended with `rc` and no final answer failed of: the
// library's description, or ours where the library saw the connection
// close inside the answer's head and took it for the end of the transfer
// (success, or a body shorter than announced).
TransportError no_answer_error(CURLcode rc, const char* detail) {
    return rc == CURLE_OK || rc == CURLE_PARTIAL_FILE ? head_cut_error() : library_error(rc, detail);
}

TransportError resend_refused_error() {
    return TransportError{0, "connection closed before an answer",
                          "the connection closed after the request was sent; it is not sent again"};
}

TransportError token_error() { return TransportError{0, "invalid token", std::string(k_token_refused)}; }

bool holds_control_character(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// Set `url` on `parsed` with its host in the ASCII form the request needs:
// the library would resolve a host outside ASCII through the locale's
// encoding or not at all. Messages keep showing `url` as written.
std::optional<TransportError> set_request_url(const CurlUrl& parsed, const std::string& url) {
    if (const CURLUcode rc = curl_url_set(parsed.handle, CURLUPART_URL, url.c_str(), 0); rc != CURLUE_OK) {
        return url_error(rc);
    }
    const std::string host = parsed.part(CURLUPART_HOST);
    auto ascii = support::url::ascii_host(host);
    if (!ascii) {
        return TransportError{0, "invalid URL", ascii.error().message()};
    }
    if (*ascii != host) {
        if (const CURLUcode rc = curl_url_set(parsed.handle, CURLUPART_HOST, ascii->c_str(), 0);
            rc != CURLUE_OK) {
            return url_error(rc);
        }
    }
    return std::nullopt;
}

std::optional<std::string> choose_proxy(const CurlUrl& url) {
    const std::string scheme = url.part(CURLUPART_SCHEME);
    const std::string host = url.part(CURLUPART_HOST);
    const std::string port = url.part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    support::proxy::Destination destination{scheme, host, 0};
    try {
        destination.port = static_cast<std::uint16_t>(std::stoul(port));
    } catch (const std::exception&) {
        destination.port = 0;
    }
    return support::proxy::proxy_for(destination, support::proxy::process_env);
}

// A name or file name inside the quotes of a Content-Disposition header,
// with quotes and line breaks percent-encoded as browsers encode them.
std::string disposition_quoted(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '"') {
            out += "%22";
        } else if (c == '\r') {
            out += "%0D";
        } else if (c == '\n') {
            out += "%0A";
        } else {
            out += c;
        }
    }
    return out;
}

// Name the part `field` with its Content-Disposition. The header is ours
// rather than the library's, which would add a Content-Type guessed from
// the file name ("text/plain" for ".txt") when given the file name itself.
bool name_part(curl_mimepart* field, std::string_view name, std::string_view file_name) {
    const std::string disposition =
        fmt::format("Content-Disposition: form-data; name=\"{}\"; filename=\"{}\"", disposition_quoted(name),
                    disposition_quoted(file_name));
    curl_slist* headers = curl_slist_append(nullptr, disposition.c_str());
    if (headers == nullptr) {
        return false;
    }
    if (curl_mime_headers(field, headers, 1) != CURLE_OK) {
        curl_slist_free_all(headers);
        return false;
    }
    return true;
}

bool add_streamed_part(CURL* easy, curl_mime* mime, StreamedRead& read) {
    curl_mimepart* field = curl_mime_addpart(mime);
    return field != nullptr && name_part(field, read.part->name, read.part->file_name) &&
           curl_mime_data_cb(field, static_cast<curl_off_t>(read.part->size), on_part_read, on_part_seek,
                             nullptr, &read) == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_MIMEPOST, mime) == CURLE_OK;
}

// The options every transfer shares: protocols, TLS, the proxy, the URL
// and where the library puts its description of a failure.
void set_transport_options(CURL* easy, CURLU* url, char* detail, const std::string& proxy) {
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
#ifdef _WIN32
    // Schannel fails hard where the revocation servers cannot be reached (a
    // closed network, a filtering proxy); a certificate known to be revoked
    // still fails.
    curl_easy_setopt(easy, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
    curl_easy_setopt(easy, CURLOPT_PROXY_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
#endif
    // The proxy is our own decision; an empty string keeps curl from
    // reading the environment itself, and an empty NO_PROXY from applying
    // its own exemptions.
    curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_CURLU, url);
}

Exchange failed(TransportError error) { return Exchange{Response{std::move(error)}}; }

// The headers of a request to the tracker: the token, Accept, no
// "Expect: 100-continue" wait, and the type of a JSON body. False when they
// could not be built.
bool add_request_headers(CurlList& headers, const std::string& token, const Request& request) {
    std::string authorization = "Authorization: Bearer " + token;
    bool built = headers.append(authorization);
    support::wipe(authorization);
    built = built && headers.append(fmt::format("Accept: {}", request.accept)) && headers.append("Expect:");
    if (request.json_body != nullptr) {
        built = built && headers.append("Content-Type: application/json");
    }
    return built;
}

// The time limits, redirects, headers and callbacks of a request to the
// tracker, whose answer goes to `state`.
void set_request_options(CURL* easy, const ClientOptions& options, const Request& request,
                         const CurlList& headers, ReceiveState& state) {
    const long timeout_ms = options.timeout ? static_cast<long>(options.timeout->count()) : 0L;
    if (request.streamed != nullptr || request.sink != nullptr) {
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, k_stall_seconds);
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, k_streamed_buffer_bytes);
        curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, k_streamed_buffer_bytes);
    } else {
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeout_ms);
    }
    if (options.max_redirects > 0) {
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, options.max_redirects);
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.head);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, on_before_send);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, &state);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_progress<ReceiveState>);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &state);
    if (request.method != Method::get) {
        // A kept-alive connection may die just as a change goes out on it,
        // and whether the tracker acted on it is then unknown; on a
        // connection of its own, a change meets no such moment.
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    }
}

// The method of `request` and its body: JSON, or a file read through
// `streamed_read` as the one part of `mime`. False when the body could not
// be set up.
bool set_method_and_body(CURL* easy, const Request& request, std::optional<CurlMime>& mime,
                         StreamedRead& streamed_read) {
    switch (request.method) {
        case Method::get:
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
            return true;
        case Method::del:
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE");
            return true;
        case Method::post:
            if (request.streamed != nullptr) {
                mime.emplace(easy);
                return mime->handle != nullptr && add_streamed_part(easy, mime->handle, streamed_read);
            }
            const std::string& body = request.json_body != nullptr ? *request.json_body : std::string();
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body.c_str());
            return true;
    }
    return true;
}

// What a transfer that ended with `rc` (the library's description of a
// failure in `detail`) leaves in `state`, as the caller sees it.
Exchange exchange_of(ReceiveState& state, CURLcode rc, const char* detail) {
    Exchange exchange{Response{}, state.handed_over, state.sendings > 0};
    if (!state.status) {
        exchange.response = state.resend_refused ? resend_refused_error() : no_answer_error(rc, detail);
        return exchange;
    }
    Answer answer{*state.status, {}, std::nullopt, std::move(state.content_type)};
    // An error answer that runs out of time has been given all it gets.
    state.error_body_cut =
        state.error_body_cut || (!is_success(answer.status) && rc == CURLE_OPERATION_TIMEDOUT);
    if (state.too_large) {
        answer.body_error = too_large_error(state.limit);
    } else if (rc != CURLE_OK && !state.error_body_cut) {
        answer.body_error = library_error(rc, detail);
    }
    if (is_success(answer.status)) {
        answer.body = std::move(state.body);
    } else if (!answer.body_error) {
        answer.body = shown_error_body(state.body, state.received, state.error_body_cut, state.announced);
    }
    exchange.response = std::move(answer);
    return exchange;
}

// Send one request and collect whatever comes back.
Exchange perform(CURL* easy, const std::string& token, const ClientOptions& options, const Request& request) {
    if (holds_control_character(token)) {
        return failed(token_error());
    }
    CurlUrl url;
    if (url.handle == nullptr) {
        return failed(library_error(CURLE_OUT_OF_MEMORY, nullptr));
    }
    // No scheme guessing: a base URL without one is an error, not "http://".
    if (auto error = set_request_url(url, request.url)) {
        return failed(std::move(*error));
    }
    CurlList headers;
    if (!add_request_headers(headers, token, request)) {
        return failed(library_error(CURLE_OUT_OF_MEMORY, nullptr));
    }

    // Options are set afresh for each request; the reset keeps the
    // connection cache, so connections are still reused.
    curl_easy_reset(easy);
    std::array<char, CURL_ERROR_SIZE> detail{};
    ReceiveState state;
    state.easy = easy;
    state.limit = max_body_bytes();
    state.sink = request.sink;
    state.error_clock.limit = options.timeout;
    StreamedRead streamed_read{request.streamed, 0};
    std::optional<CurlMime> mime;
    const std::string proxy = choose_proxy(url).value_or("");
    set_transport_options(easy, url.handle, detail.data(), proxy);
    set_request_options(easy, options, request, headers, state);
    if (!set_method_and_body(easy, request, mime, streamed_read)) {
        curl_easy_reset(easy);
        return failed(library_error(CURLE_OUT_OF_MEMORY, nullptr));
    }

    const CURLcode rc = curl_easy_perform(easy);
    // Nothing in the handle may point at the locals of this call once it returns.
    curl_easy_reset(easy);
    Exchange exchange = exchange_of(state, rc, detail.data());
    // A request whose body was abandoned part way was never whole.
    exchange.sent = exchange.sent && !streamed_read.failed;
    return exchange;
}

ClientError status_error(Answer answer, const std::string& url) {
    return ClientError{
        ClientError::Status{answer.status, support::url::without_password(url), std::move(answer.body)}};
}

ClientError transport_error(TransportError error, const std::string& url) {
    return ClientError{ClientError::Transport{support::url::without_password(url), std::move(error)}};
}

// The rule shared by every single-attempt request.
ClientResult<Bytes> settle_once(Response response, const std::string& url) {
    if (auto* failure = std::get_if<TransportError>(&response)) {
        return std::unexpected(transport_error(std::move(*failure), url));
    }
    Answer& answer = std::get<Answer>(response);
    if (!is_success(answer.status)) {
        return std::unexpected(status_error(std::move(answer), url));
    }
    if (answer.body_error) {
        return std::unexpected(transport_error(std::move(*answer.body_error), url));
    }
    return std::move(answer.body);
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
ClientResult<Bytes> settle_change(Exchange exchange, const std::string& url) {
    if (const auto* answer = std::get_if<Answer>(&exchange.response); answer && is_success(answer->status)) {
        if (auto media = web_page_type(answer->content_type)) {
            return std::unexpected(ClientError{ClientError::WebPage{
                answer->status, support::url::without_password(url), std::move(*media)}});
        }
    }
    auto settled = settle_once(std::move(exchange.response), url);
    if (!settled && exchange.sent) {
        if (auto* transport = std::get_if<ClientError::Transport>(&settled.error().variant)) {
            transport->may_have_changed = true;
        }
    }
    return settled;
}

// Send `request` with the client's connection, token and options.
Exchange send(const Client& client, const Request& request) {
    return perform(static_cast<CURL*>(client.http.get()), client.token.expose(), client.options, request);
}

// The retry policy of reads: up to `read_attempts` sendings of `request`,
// the next one after a transport error or a server error; the first other
// exchange, or the last attempt's error when all failed.
std::expected<Exchange, ClientError> with_get_retries(const Client& client, const Request& request) {
    const std::string& url = request.url;
    if (holds_control_character(client.token.expose())) {
        // Nothing is sent, and a later attempt would not change that.
        return std::unexpected(transport_error(token_error(), url));
    }
    std::optional<ClientError> last_error;
    const int attempts = std::max(1, client.options.read_attempts);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0) {
            const std::size_t wait =
                std::min<std::size_t>(static_cast<std::size_t>(attempt), k_waits_before_attempt.size() - 1);
            std::this_thread::sleep_for(k_waits_before_attempt[wait]);
            if (support::log::enabled(support::log::Level::debug, k_log_target)) {
                support::log::debug(
                    k_log_target, "retrying GET",
                    {{"url", support::url::without_password(url)}, {"attempt", std::to_string(attempt)}});
            }
        }
        Exchange exchange = send(client, request);
        if (auto* failure = std::get_if<TransportError>(&exchange.response)) {
            last_error = transport_error(std::move(*failure), url);
            continue;
        }
        if (auto& answer = std::get<Answer>(exchange.response); is_server_error(answer.status)) {
            last_error = status_error(std::move(answer), url);
            continue;
        }
        return exchange;
    }
    return std::unexpected(std::move(*last_error));
}

// The parts of `url` that say where a request goes and as whom; nothing
// when it does not parse.
std::optional<std::array<std::string, 5>> origin_parts(std::string_view url) {
    CurlUrl parsed;
    if (parsed.handle == nullptr || set_request_url(parsed, std::string(url))) {
        return std::nullopt;
    }
    return std::array<std::string, 5>{parsed.part(CURLUPART_SCHEME),
                                      support::unicode::ascii_lowercase(parsed.part(CURLUPART_HOST)),
                                      parsed.part(CURLUPART_PORT, CURLU_DEFAULT_PORT),
                                      parsed.part(CURLUPART_USER), parsed.part(CURLUPART_PASSWORD)};
}

// A transfer handle, the library set up first; the process ends with an
// internal failure when either cannot be done.
CURL* new_handle() {
    static const CURLcode k_global = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (k_global != CURLE_OK) {
        support::fatal(fmt::format("Failed initialising the HTTP client: {}", curl_easy_strerror(k_global)));
    }
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
        support::fatal("Failed initialising the HTTP client: no transfer handle could be created");
    }
    return easy;
}

// ---- plain requests ----

struct PlainState {
    CURL* easy = nullptr;
    const PlainRequest* request = nullptr;
    bool too_long = false;
    std::optional<std::uint64_t> announced;  // a Content-Length over the limit, refused
    std::optional<std::uint16_t> status;     // set once a final header block has ended
    std::vector<HeaderField> headers;
    std::string body;
    std::uint64_t received = 0;  // body bytes of the final answer, kept or not
    ErrorAnswerClock error_clock;
    bool error_body_cut = false;  // an error body was not read further: what is shown had come
};

bool hands_to_sink(const PlainState& state) {
    return state.request->sink != nullptr && state.status && is_success(*state.status);
}

std::size_t on_plain_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* state = static_cast<PlainState*>(user);
    const std::size_t n = size * count;
    if (!state->status || !is_success(*state->status)) {
        state->received += n;
        if (keep_error_piece(state->body, std::string_view(data, n), state->error_clock)) {
            // An error body is only ever shown in part: the rest is not waited for.
            state->error_body_cut = true;
            return 0;
        }
        return n;
    }
    if (n > state->request->max_body - std::min<std::uint64_t>(state->received, state->request->max_body)) {
        state->too_long = true;
        return 0;  // ends the transfer
    }
    state->received += n;
    if (hands_to_sink(*state)) {
        return (*state->request->sink)(std::string_view(data, n)) ? n : CURL_WRITEFUNC_ERROR;
    }
    state->body.append(data, n);
    return n;
}

// The Content-Length of the answer whose head has just ended (see
// content_length).
std::optional<std::uint64_t> announced_length(const std::vector<HeaderField>& headers) {
    for (const HeaderField& field : headers) {
        if (support::unicode::ascii_lowercase(field.name) == "content-length") {
            return content_length(field.value);
        }
    }
    return std::nullopt;
}

std::size_t on_plain_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* state = static_cast<PlainState*>(user);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // Each answer (a redirect, an informational one, the final one)
        // starts afresh.
        state->status.reset();
        state->headers.clear();
        state->error_clock.head_begins();
    } else if (line == "\r\n" || line == "\n") {
        if (const auto status = final_status(state->easy)) {
            state->status = status;
            if (!is_success(*status)) {
                state->error_clock.error_head_ended();
            }
        }
        if (state->status && is_success(*state->status) && state->request->method == PlainMethod::get) {
            // Refused before a byte of it is read.
            const std::optional<std::uint64_t> length = announced_length(state->headers);
            if (length && *length > state->request->max_body) {
                state->announced = length;
                return 0;
            }
        }
    } else if (!line.empty() && (line.front() == ' ' || line.front() == '\t') && !state->headers.empty()) {
        state->headers.back().value += " ";
        state->headers.back().value += support::text::trim_ascii_blanks(line);
    } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
        state->headers.push_back(
            HeaderField{std::string(support::text::trim_ascii_blanks(line.substr(0, colon))),
                        std::string(support::text::trim_ascii_blanks(line.substr(colon + 1)))});
    }
    return size * count;
}

// k_plain_stall_limit, or in a build with the test suite the value of
// OV_TEST_PLAIN_STALL_SECONDS when that is a whole number of seconds from 1
// to the limit.
long plain_stall_seconds() {
    const long limit = static_cast<long>(k_plain_stall_limit.count());
#if defined(OV_TEST_HOOKS)
    if (const std::optional<std::string> text = support::platform::env_var("OV_TEST_PLAIN_STALL_SECONDS")) {
        long seconds = 0;
        for (const char c : *text) {
            if (c < '0' || c > '9' || seconds > limit) {
                return limit;
            }
            seconds = seconds * 10 + (c - '0');
        }
        if (seconds >= 1 && seconds <= limit) {
            return seconds;
        }
    }
#endif
    return limit;
}

TransportError plain_too_long_error(const PlainState& state, CURLcode rc) {
    if (state.announced) {
        return TransportError{static_cast<int>(rc), "response body too large",
                              fmt::format("the answer announces {} bytes, more than the {} allowed",
                                          *state.announced, state.request->max_body)};
    }
    return TransportError{static_cast<int>(rc), "response body too large",
                          fmt::format("the body is longer than {} bytes", state.request->max_body)};
}

}  // namespace

// ---- errors ----

std::string to_string(const TransportError& error) { return error.message; }

std::vector<std::string> sources(const TransportError& error) {
    std::vector<std::string> out;
    if (error.detail != error.message) {
        push_unique(out, error.detail);
    }
    return out;
}

std::string to_string(const ClientError& error) {
    return std::visit(
        [](const auto& e) -> std::string {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, ClientError::Status>) {
                return fmt::format("HTTP {} from {}: {}", e.status, e.url, e.body);
            } else if constexpr (std::is_same_v<E, ClientError::Decode>) {
                return fmt::format("decode response from {}: {}", e.url, e.source.to_string());
            } else if constexpr (std::is_same_v<E, ClientError::Transport>) {
                return fmt::format("transport error to {}: {}", e.url, to_string(e.source));
            } else {
                return fmt::format("HTTP {} from {}: the answer is a web page ({}), not the tracker's API",
                                   e.status, e.url, e.media_type);
            }
        },
        error.variant);
}

std::string debug_string(const ClientError& error) {
    return std::visit(
        [](const auto& e) -> std::string {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, ClientError::Status>) {
                return fmt::format("Status {{ status: {}, url: {}, body: {} }}", e.status,
                                   support::debug_quote(e.url), support::debug_quote(e.body));
            } else if constexpr (std::is_same_v<E, ClientError::Decode>) {
                return fmt::format("Decode {{ url: {}, source: {} }}", support::debug_quote(e.url),
                                   parse_error_debug(e.source));
            } else if constexpr (std::is_same_v<E, ClientError::Transport>) {
                return fmt::format(
                    "Transport {{ url: {}, source: TransportError {{ code: {}, message: {}, "
                    "detail: {} }}, may_have_changed: {} }}",
                    support::debug_quote(e.url), e.source.code, support::debug_quote(e.source.message),
                    support::debug_quote(e.source.detail), e.may_have_changed);
            } else {
                return fmt::format("WebPage {{ status: {}, url: {}, media_type: {} }}", e.status,
                                   support::debug_quote(e.url), support::debug_quote(e.media_type));
            }
        },
        error.variant);
}

std::vector<std::string> sources(const ClientError& error) {
    std::vector<std::string> out;
    if (const auto* decode = std::get_if<ClientError::Decode>(&error.variant)) {
        out.push_back(decode->source.to_string());
    } else if (const auto* transport = std::get_if<ClientError::Transport>(&error.variant)) {
        out.push_back(to_string(transport->source));
        for (auto& cause : sources(transport->source)) {
            out.push_back(std::move(cause));
        }
        if (transport->may_have_changed) {
            out.emplace_back(k_may_have_changed);
        }
    }
    return out;
}

support::Error into_error(const TransportError& error) { return chained_error(error); }

support::Error into_error(ClientError error) { return chained_error(error); }

// ---- limits ----

std::size_t max_body_bytes() {
#ifdef OV_TEST_HOOKS
    // Read at every request, so that a test may change it between requests.
    if (const auto text = support::process_env("OV_TEST_MAX_BODY_BYTES")) {
        std::size_t limit = 0;
        const auto [end, rc] = std::from_chars(text->data(), text->data() + text->size(), limit);
        if (rc == std::errc() && end == text->data() + text->size() && limit > 0 &&
            limit < k_max_body_bytes) {
            return limit;
        }
    }
#endif
    return k_max_body_bytes;
}

// ---- text ----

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

std::string error_body_text(std::string_view kept, std::optional<std::uint64_t> total) {
    if (kept.size() > k_error_body_shown_bytes) {
        kept = kept.substr(0, k_error_body_shown_bytes);
    }
    if (total && *total <= kept.size()) {
        return support::unicode::lossy(kept);
    }
    const std::string length =
        total ? fmt::format("{} bytes", *total) : fmt::format("more than {} bytes", kept.size());
    // Leave out a character that the cut would split.
    std::size_t start = kept.size();
    std::size_t back = 0;
    while (start > 0 && back < 3 && (static_cast<unsigned char>(kept[start - 1]) & 0xC0U) == 0x80U) {
        --start;
        ++back;
    }
    if (start > 0) {
        const auto lead = static_cast<unsigned char>(kept[start - 1]);
        const std::size_t needed = lead >= 0xF0U ? 4 : lead >= 0xE0U ? 3 : lead >= 0xC0U ? 2 : 1;
        if (lead >= 0xC0U && needed > back + 1) {
            kept = kept.substr(0, start - 1);
        }
    }
    return fmt::format("{}\u2026 ({})", support::unicode::lossy(kept), length);
}

support::Status check_token(std::string_view token) {
    if (holds_control_character(token)) {
        return std::unexpected(support::make_error(std::string(k_token_refused)));
    }
    return {};
}

std::optional<bool> same_origin(std::string_view base_url, std::string_view url) {
    const auto target = origin_parts(url);
    if (!target) {
        return std::nullopt;
    }
    const auto base = origin_parts(base_url);
    return base && *base == *target;
}

// ---- client ----

void HandleDeleter::operator()(void* handle) const { curl_easy_cleanup(static_cast<CURL*>(handle)); }

Client Client::create(std::string_view base_url, std::string_view token, ClientOptions options) {
    Client client;
    client.http.reset(new_handle());
    client.base_url = std::string(support::url::without_trailing_slashes(base_url));
    client.token.assign(std::string(token));
    client.options = options;
    return client;
}

ClientResult<Bytes> Client::get_with_retry(const std::string& url, std::string_view accept) const {
    OV_TRY_ASSIGN(auto exchange, with_get_retries(*this, Request{Method::get, url, accept}));
    return settle_once(std::move(exchange.response), url);
}

ClientResult<Bytes> Client::get_bytes(std::string_view path) const {
    return get_with_retry(base_url + std::string(path), "*/*");
}

ClientResult<Bytes> Client::post_json_bytes(std::string_view path, const nlohmann::ordered_json& body) const {
    const std::string url = base_url + std::string(path);
    const std::string text = support::json::compact(body);
    Request request{Method::post, url, "application/json"};
    request.json_body = &text;
    return settle_change(send(*this, request), url);
}

ClientResult<void> Client::post_ignore(std::string_view path, const nlohmann::ordered_json& body) const {
    OV_TRY(post_json_bytes(path, body));
    return {};
}

ClientResult<void> Client::delete_ignore(std::string_view path) const {
    const std::string url = base_url + std::string(path);
    OV_TRY(settle_change(send(*this, Request{Method::del, url, "application/json"}), url));
    return {};
}

ClientResult<Bytes> Client::post_streamed_bytes(std::string_view path, const StreamedPart& part) const {
    const std::string url = base_url + std::string(path);
    Request request{Method::post, url, "application/json"};
    request.streamed = &part;
    return settle_change(send(*this, request), url);
}

ClientResult<std::uint64_t> Client::get_streamed(std::string_view path, const BodySink& sink) const {
    const std::string url = base_url + std::string(path);
    // Only attempts that gave the sink nothing are repeated: no answer at
    // all, or a server error, whose body is kept as its text.
    Request request{Method::get, url, "*/*"};
    request.sink = &sink;
    OV_TRY_ASSIGN(auto exchange, with_get_retries(*this, request));
    const std::uint64_t handed_over = exchange.handed_over;
    OV_TRY(settle_once(std::move(exchange.response), url));
    return handed_over;
}

// ---- plain requests ----

std::optional<std::string> PlainResponse::header(std::string_view name) const {
    for (const HeaderField& field : headers) {
        if (support::unicode::ascii_lowercase(field.name) == support::unicode::ascii_lowercase(name)) {
            return field.value;
        }
    }
    return std::nullopt;
}

ClientResult<PlainResponse> send_plain(const PlainRequest& request) {
    const std::string& url = request.url;
    const std::unique_ptr<void, HandleDeleter> handle(new_handle());
    CURL* easy = static_cast<CURL*>(handle.get());
    auto fail = [&](TransportError error) -> ClientResult<PlainResponse> {
        return std::unexpected(
            ClientError{ClientError::Transport{support::url::without_password(url), std::move(error)}});
    };
    if (holds_control_character(request.bearer_token)) {
        return fail(token_error());
    }
    CurlUrl parsed;
    if (parsed.handle == nullptr) {
        return fail(library_error(CURLE_OUT_OF_MEMORY, nullptr));
    }
    if (auto error = set_request_url(parsed, url)) {
        return fail(std::move(*error));
    }
    CurlList headers;
    bool built = true;
    if (!request.bearer_token.empty()) {
        std::string authorization = fmt::format("Authorization: Bearer {}", request.bearer_token);
        built = headers.append(authorization);
        support::wipe(authorization);
    }
    if (!request.accept.empty()) {
        built = built && headers.append(fmt::format("Accept: {}", request.accept));
    }
    if (!built) {
        return fail(library_error(CURLE_OUT_OF_MEMORY, nullptr));
    }
    std::array<char, CURL_ERROR_SIZE> detail{};
    PlainState state;
    state.easy = easy;
    state.request = &request;
    state.error_clock.limit = request.error_answer_limit;
    const std::string proxy = choose_proxy(parsed).value_or("");
    set_transport_options(easy, parsed.handle, detail.data(), proxy);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::chrono::milliseconds(k_plain_connect_timeout).count()));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, plain_stall_seconds());
    if (request.max_redirects > 0) {
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, request.max_redirects);
        // A redirect may not take an https request to plain http.
        const bool secure = support::unicode::ascii_lowercase(parsed.part(CURLUPART_SCHEME)) == "https";
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    }
    if (headers.head != nullptr) {
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.head);
    }
    if (request.sink != nullptr) {
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, k_streamed_buffer_bytes);
    }
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_plain_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_plain_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_progress<PlainState>);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &state);
    if (request.method == PlainMethod::head) {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    const CURLcode rc = curl_easy_perform(easy);
    // Nothing in the handle may point at the locals of this call once it returns.
    curl_easy_reset(easy);
    if (!state.status) {
        return fail(no_answer_error(rc, detail.data()));
    }
    PlainResponse response{*state.status, std::move(state.headers), {}, std::nullopt};
    // An error answer that runs out of time has been given all it gets.
    state.error_body_cut =
        state.error_body_cut || (!is_success(response.status) && rc == CURLE_OPERATION_TIMEDOUT);
    if (state.too_long || state.announced) {
        response.body_error = plain_too_long_error(state, rc);
    } else if (rc != CURLE_OK && !state.error_body_cut) {
        response.body_error = library_error(rc, detail.data());
    }
    if (is_success(response.status)) {
        if (request.sink == nullptr) {
            response.body = std::move(state.body);
        }
    } else if (!response.body_error) {
        response.body = shown_error_body(state.body, state.received, state.error_body_cut,
                                         announced_length(response.headers));
    }
    return response;
}

ClientResult<PlainResponse> send_plain(PlainMethod method, const std::string& url, std::size_t max_body) {
    return send_plain(PlainRequest{.method = method, .url = url, .max_body = max_body});
}

}  // namespace ov::client
