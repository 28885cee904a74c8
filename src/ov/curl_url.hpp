#pragma once

#include <ov/client_error.hpp>

#include <curl/curl.h>

#include <optional>
#include <string>

// Request URLs as the HTTP library reads them, and the proxy chosen for
// them. Private to ov/ like ov/curl_transfer.hpp.
namespace ov::client {

// A URL parsed by the library.
struct CurlUrl {
    CURLU* handle = curl_url();
    CurlUrl() = default;
    CurlUrl(const CurlUrl&) = delete;
    CurlUrl& operator=(const CurlUrl&) = delete;
    ~CurlUrl() { curl_url_cleanup(handle); }

    // The part `which`, or empty text when the URL has none.
    std::string part(CURLUPart which, unsigned flags = 0) const;
};

// Set `url` on `parsed` with its host in the ASCII form the request needs:
// the library would resolve a host outside ASCII through the locale's
// encoding or not at all. Messages keep showing `url` as written. No scheme
// is guessed: a URL without one is an error, not "http://".
std::optional<TransportError> set_request_url(const CurlUrl& parsed, const std::string& url);

// The proxy for a request to `url`, as support::proxy chooses it from the
// environment; none for a direct connection.
std::optional<std::string> choose_proxy(const CurlUrl& url);

}  // namespace ov::client
