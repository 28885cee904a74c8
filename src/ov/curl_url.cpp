#include <ov/curl_url.hpp>

#include <ov/client.hpp>
#include <ov/limits.hpp>
#include <support/env.hpp>
#include <support/proxy.hpp>
#include <support/unicode.hpp>
#include <support/url.hpp>

#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

namespace ov::client {

namespace {

TransportError url_error(CURLUcode code) { return TransportError{0, "invalid URL", curl_url_strerror(code)}; }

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

}  // namespace

std::string CurlUrl::part(CURLUPart which, unsigned flags) const {
    char* text = nullptr;
    if (curl_url_get(handle, which, &text, flags) != CURLUE_OK || text == nullptr) {
        return {};
    }
    std::string out(text);
    curl_free(text);
    return out;
}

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
    const std::optional<std::uint64_t> port = decimal_number(url.part(CURLUPART_PORT, CURLU_DEFAULT_PORT));
    const support::proxy::Destination destination{url.part(CURLUPART_SCHEME), url.part(CURLUPART_HOST),
                                                  port && *port <= std::numeric_limits<std::uint16_t>::max()
                                                      ? static_cast<std::uint16_t>(*port)
                                                      : std::uint16_t{0}};
    return support::proxy::proxy_for(destination, support::process_env);
}

std::optional<bool> same_origin(std::string_view base_url, std::string_view url) {
    const auto target = origin_parts(url);
    if (!target) {
        return std::nullopt;
    }
    const auto base = origin_parts(base_url);
    return base && *base == *target;
}

}  // namespace ov::client
