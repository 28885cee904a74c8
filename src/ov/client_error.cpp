#include <ov/client_error.hpp>

#include <support/debug_quote.hpp>
#include <support/unicode.hpp>

#include <fmt/format.h>

#include <type_traits>
#include <utility>

namespace ov::client {

namespace {

constexpr std::string_view k_may_have_changed =
    "the tracker may have made the change already; check before repeating it";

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

// `kept` without a last character that it holds only in part.
std::string_view without_split_character(std::string_view kept) {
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
            return kept.substr(0, start - 1);
        }
    }
    return kept;
}

}  // namespace

std::string to_string(const TransportError& error) { return error.message; }

std::vector<std::string> sources(const TransportError& error) {
    std::vector<std::string> out;
    if (error.detail != error.message) {
        push_unique(out, error.detail);
    }
    return out;
}

support::Error into_error(const TransportError& error) { return chained_error(error); }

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

support::Error into_error(ClientError error) { return chained_error(error); }

std::string error_body_text(std::string_view kept, std::optional<std::uint64_t> total) {
    if (kept.size() > k_error_body_shown_bytes) {
        kept = kept.substr(0, k_error_body_shown_bytes);
    }
    if (total && *total <= kept.size()) {
        return support::unicode::lossy(kept);
    }
    const std::string length =
        total ? fmt::format("{} bytes", *total) : fmt::format("more than {} bytes", kept.size());
    return fmt::format("{}\u2026 ({})", support::unicode::lossy(without_split_character(kept)), length);
}

}  // namespace ov::client
