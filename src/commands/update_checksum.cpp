// The digest published beside a build, and the check against it.
#include <commands/update.hpp>

#include <support/http_status.hpp>
#include <support/log.hpp>
#include <support/platform/sha256.hpp>
#include <support/unicode.hpp>
#include <support/url.hpp>

#include <fmt/format.h>

#include <array>

namespace commands::update {

namespace {

constexpr std::string_view k_log_target = "ov::commands::update";
// A checksum file is a line or a few; anything near this size is not one.
constexpr std::size_t k_max_sidecar_bytes = 1 << 20;
constexpr std::size_t k_digest_length = 64;

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

std::string_view first_word(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const auto decoded = support::unicode::decode_first(text.substr(start));
        if (!decoded.valid || !support::unicode::is_white_space(decoded.code_point)) {
            break;
        }
        start += decoded.length;
    }
    std::size_t end = start;
    while (end < text.size()) {
        const auto decoded = support::unicode::decode_first(text.substr(end));
        if (decoded.valid && support::unicode::is_white_space(decoded.code_point)) {
            break;
        }
        end += decoded.length;
    }
    return text.substr(start, end - start);
}

}  // namespace

std::optional<std::string> first_hex_64(std::string_view text) {
    const std::string word = support::unicode::ascii_lowercase(first_word(text));
    if (word.size() != k_digest_length) {
        return std::nullopt;
    }
    for (const char c : word) {
        if (!is_hex_digit(c)) {
            return std::nullopt;
        }
    }
    return word;
}

std::optional<std::string> parse_sha256_sidecar(std::string_view text) {
    if (const std::size_t equals = text.rfind('='); equals != std::string_view::npos) {
        if (auto digest = first_hex_64(support::unicode::trim(text.substr(equals + 1)))) {
            return digest;
        }
    }
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (auto digest = first_hex_64(support::unicode::trim(line))) {
            return digest;
        }
    }
    return std::nullopt;
}

std::string hex_of(const support::platform::Sha256Digest& digest) {
    std::string out;
    out.reserve(digest.size() * 2);
    for (const std::uint8_t byte : digest) {
        out += fmt::format("{:02x}", byte);
    }
    return out;
}

std::string sha256_hex(std::string_view bytes) {
    const support::Result<support::platform::Sha256Digest> digest = support::platform::sha256(bytes);
    return digest ? hex_of(*digest) : std::string();
}

support::Status verify_checksum(const std::string& url, std::string_view actual) {
    namespace client = ov::client;
    const std::string sidecar_url = url + ".sha256";
    const std::string shown = support::url::without_password(sidecar_url);
    auto sent = client::send_plain(client::PlainMethod::get, sidecar_url, k_max_sidecar_bytes);
    if (!sent) {
        return std::unexpected(support::context(
            client::into_error(std::move(sent).error()),
            fmt::format("could not fetch the checksum from {}; refusing to install an unverified binary",
                        shown)));
    }
    const client::PlainResponse& response = *sent;
    if (!support::http_status::is_success(response.status)) {
        return std::unexpected(support::make_error(
            fmt::format("no checksum at {} (HTTP {}); refusing to install an unverified binary", shown,
                        support::http_status::describe(response.status))));
    }
    if (response.body_error) {
        return std::unexpected(support::context(
            client::into_error(
                client::ClientError{client::ClientError::Transport{shown, *response.body_error}}),
            "read body from " + shown));
    }
    const std::string text = support::unicode::lossy(response.body);
    const std::optional<std::string> expected = parse_sha256_sidecar(text);
    if (!expected) {
        return std::unexpected(support::make_error(fmt::format(
            "sidecar at {} did not contain a SHA-256 digest: {}", shown, support::unicode::trim(text))));
    }
    if (*expected != actual) {
        return std::unexpected(support::make_error(fmt::format(
            "checksum mismatch: expected {} (from {}), got {}. Refusing to install. Re-run `ov update` "
            "later, or fetch the binary manually.",
            *expected, shown, actual)));
    }
    support::log::debug(k_log_target, fmt::format("checksum verified: {}", actual));
    return {};
}

}  // namespace commands::update
