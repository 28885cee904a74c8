#include <ov/curl_transfer.hpp>

#include <ov/client.hpp>
#include <ov/curl_url.hpp>
#include <support/fatal.hpp>
#include <support/platform/env.hpp>
#include <support/platform/wipe.hpp>
#include <support/secret.hpp>
#include <support/unicode.hpp>

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace ov::client {

namespace {

// Bigger pieces than the library's default make long transfers cheaper.
constexpr long k_file_buffer_bytes = 256 * 1024;

constexpr std::string_view k_token_refused =
    "token contains a control character; it cannot be sent in a request header";

// ---- the library's own values ----

struct CurlList {
    curl_slist* head = nullptr;
    CurlList() = default;
    CurlList(const CurlList&) = delete;
    CurlList& operator=(const CurlList&) = delete;
    ~CurlList() {
        // One of the lines carries the token.
        for (curl_slist* node = head; node != nullptr; node = node->next) {
            support::platform::secure_zero(node->data, std::strlen(node->data));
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

struct CurlMime {
    curl_mime* handle = nullptr;
    explicit CurlMime(CURL* easy) : handle(curl_mime_init(easy)) {}
    CurlMime(const CurlMime&) = delete;
    CurlMime& operator=(const CurlMime&) = delete;
    ~CurlMime() { curl_mime_free(handle); }
};

// ---- failures ----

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

TransportError resend_refused_error() {
    return TransportError{0, "connection closed before an answer",
                          "the connection closed after the request was sent; it is not sent again"};
}

bool holds_control_character(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// How the library ended a transfer with `rc` (its description in
// `detail`), as the receiver takes it.
TransferEnd end_of_transfer(CURLcode rc, const char* detail) {
    using Kind = TransferEnd::Kind;
    switch (rc) {
        case CURLE_OK:
            return TransferEnd{Kind::complete, {}};
        case CURLE_PARTIAL_FILE:
            return TransferEnd{Kind::closed, library_error(rc, detail)};
        case CURLE_OPERATION_TIMEDOUT:
            return TransferEnd{Kind::timed_out, library_error(rc, detail)};
        default:
            return TransferEnd{Kind::failed, library_error(rc, detail)};
    }
}

// ---- a file sent as a part ----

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

// ---- the answer, into the receiver ----

struct Callbacks {
    CURL* easy = nullptr;
    Receiver* receiver = nullptr;
    int sendings = 0;  // times the library was about to send the request
    bool resend_refused = false;
};

std::size_t on_header_line(char* data, std::size_t size, std::size_t count, void* user) {
    auto* callbacks = static_cast<Callbacks*>(user);
    long status = 0;
    curl_easy_getinfo(callbacks->easy, CURLINFO_RESPONSE_CODE, &status);
    // Returning less than was handed over ends the transfer.
    return callbacks->receiver->header_line(std::string_view(data, size * count), status) ? size * count : 0;
}

std::size_t on_body_piece(char* data, std::size_t size, std::size_t count, void* user) {
    auto* callbacks = static_cast<Callbacks*>(user);
    return callbacks->receiver->body_piece(std::string_view(data, size * count)) ? size * count : 0;
}

// Called while a transfer runs, about once a second at least.
int on_progress(void* user, curl_off_t /*download_total*/, curl_off_t /*downloaded*/,
                curl_off_t /*upload_total*/, curl_off_t /*uploaded*/) {
    return static_cast<Callbacks*>(user)->receiver->out_of_time() ? 1 : 0;
}

// The library sends a request again on a fresh connection, unasked, when
// the kept-alive one it used died before any answer: the server may have
// acted on the first sending already. Only the first sending (and one per
// redirect followed) goes ahead.
int on_before_send(void* user, char* /*server_address*/, char* /*local_address*/, int /*server_port*/,
                   int /*local_port*/) {
    auto* callbacks = static_cast<Callbacks*>(user);
    long redirects = 0;
    curl_easy_getinfo(callbacks->easy, CURLINFO_REDIRECT_COUNT, &redirects);
    ++callbacks->sendings;
    if (callbacks->sendings > 1 + redirects) {
        callbacks->resend_refused = true;
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

// ---- options ----

// The headers of `request`: the token, Accept, no "Expect: 100-continue"
// wait, and the type of a JSON body. False when they could not be built.
bool add_request_headers(CurlList& headers, const TransferRequest& request) {
    bool built = true;
    if (!request.bearer_token.empty()) {
        std::string authorization = fmt::format("Authorization: Bearer {}", request.bearer_token);
        built = headers.append(authorization);
        support::wipe(authorization);
    }
    if (!request.accept.empty()) {
        built = built && headers.append(fmt::format("Accept: {}", request.accept));
    }
    built = built && headers.append("Expect:");
    if (request.json_body != nullptr) {
        built = built && headers.append("Content-Type: application/json");
    }
    return built;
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
    if constexpr (support::platform::k_windows) {
        // Schannel fails hard where the revocation servers cannot be reached
        // (a closed network, a filtering proxy); a certificate known to be
        // revoked still fails.
        curl_easy_setopt(easy, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
        curl_easy_setopt(easy, CURLOPT_PROXY_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
    }
    // The proxy is our own decision; an empty string keeps curl from
    // reading the environment itself, and an empty NO_PROXY from applying
    // its own exemptions.
    curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_CURLU, url);
}

void set_limits(CURL* easy, const TransferRequest& request, bool secure) {
    if (request.whole_limit) {
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.whole_limit->count()));
    }
    if (request.connect_limit) {
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_limit->count()));
    }
    if (request.stall_limit) {
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stall_limit->count()));
    }
    if (request.file_transfer) {
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, k_file_buffer_bytes);
        curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, k_file_buffer_bytes);
    }
    if (request.max_redirects > 0) {
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, request.max_redirects);
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    }
    if (request.own_connection) {
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    }
}

void set_callbacks(CURL* easy, const CurlList& headers, Callbacks& callbacks) {
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.head);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body_piece);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &callbacks);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header_line);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &callbacks);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, on_before_send);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, &callbacks);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &callbacks);
}

// The method of `request` and its body: JSON, or a file read through `read`
// as the one part of `mime`. False when the body could not be set up.
bool set_method_and_body(CURL* easy, const TransferRequest& request, std::optional<CurlMime>& mime,
                         StreamedRead& read) {
    switch (request.method) {
        case Method::get:
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
            return true;
        case Method::head:
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
            return true;
        case Method::del:
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE");
            return true;
        case Method::post:
            if (request.upload != nullptr) {
                mime.emplace(easy);
                return mime->handle != nullptr && add_streamed_part(easy, mime->handle, read);
            }
            const std::string& body = request.json_body != nullptr ? *request.json_body : std::string();
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body.c_str());
            return true;
    }
    return true;
}

}  // namespace

TransportError token_refused_error() {
    return TransportError{0, "invalid token", std::string(k_token_refused)};
}

void HandleDeleter::operator()(void* handle) const { curl_easy_cleanup(static_cast<CURL*>(handle)); }

TransferHandle new_handle() {
    static const CURLcode k_global = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (k_global != CURLE_OK) {
        support::fatal(fmt::format("Failed initialising the HTTP client: {}", curl_easy_strerror(k_global)));
    }
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
        support::fatal("Failed initialising the HTTP client: no transfer handle could be created");
    }
    return TransferHandle(easy);
}

Transfer transfer(void* handle, const TransferRequest& request, Receiver& receiver) {
    const auto failed = [](TransportError error) { return Transfer{Received{std::move(error)}, false}; };
    if (holds_control_character(request.bearer_token)) {
        return failed(token_refused_error());
    }
    CurlUrl url;
    if (url.handle == nullptr) {
        return failed(library_error(CURLE_OUT_OF_MEMORY, nullptr));
    }
    if (auto error = set_request_url(url, request.url)) {
        return failed(std::move(*error));
    }
    CurlList headers;
    if (!add_request_headers(headers, request)) {
        return failed(library_error(CURLE_OUT_OF_MEMORY, nullptr));
    }

    // Options are set afresh for each request; the reset keeps the
    // connection cache, so connections are still reused.
    CURL* easy = static_cast<CURL*>(handle);
    curl_easy_reset(easy);
    std::array<char, CURL_ERROR_SIZE> detail{};
    Callbacks callbacks{easy, &receiver};
    StreamedRead read{request.upload};
    std::optional<CurlMime> mime;
    const std::string proxy = choose_proxy(url).value_or("");
    set_transport_options(easy, url.handle, detail.data(), proxy);
    set_limits(easy, request, support::unicode::ascii_lowercase(url.part(CURLUPART_SCHEME)) == "https");
    set_callbacks(easy, headers, callbacks);
    if (!set_method_and_body(easy, request, mime, read)) {
        curl_easy_reset(easy);
        return failed(library_error(CURLE_OUT_OF_MEMORY, nullptr));
    }
    const CURLcode rc = curl_easy_perform(easy);
    // Nothing in the handle may point at the locals of this call once it returns.
    curl_easy_reset(easy);
    // A request whose body was abandoned part way was never whole.
    const bool sent = callbacks.sendings > 0 && !read.failed;
    if (callbacks.resend_refused) {
        // The request was to go out again for want of an answer: what the
        // receiver holds is an earlier answer's, a redirect's.
        return Transfer{Received{resend_refused_error()}, sent};
    }
    return Transfer{receiver.finish(end_of_transfer(rc, detail.data())), sent};
}

support::Status check_token(std::string_view token) {
    if (holds_control_character(token)) {
        return std::unexpected(support::make_error(std::string(k_token_refused)));
    }
    return {};
}

}  // namespace ov::client
