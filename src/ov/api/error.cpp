#include <ov/api/error.hpp>

#include <support/debug_quote.hpp>

#include <fmt/format.h>

namespace ov::api {

ApiError board_not_found(std::string name) { return ApiError::BoardNotFound{std::move(name)}; }

ApiError invalid(std::string message) { return ApiError::Invalid{std::move(message)}; }

std::string to_string(const ApiError& error) {
    return std::visit(
        [](const auto& e) -> std::string {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, ApiError::Client>) {
                return client::to_string(e);
            } else if constexpr (std::is_same_v<E, ApiError::BoardNotFound>) {
                return fmt::format("board '{}' not found", e.name);
            } else {
                return e.message;
            }
        },
        error.variant);
}

std::string debug_string(const ApiError& error) {
    return std::visit(
        [](const auto& e) -> std::string {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, ApiError::Client>) {
                return fmt::format("Client({})", client::debug_string(e));
            } else if constexpr (std::is_same_v<E, ApiError::BoardNotFound>) {
                return fmt::format("BoardNotFound({})", support::debug_quote(e.name));
            } else {
                return fmt::format("Invalid({})", support::debug_quote(e.message));
            }
        },
        error.variant);
}

std::vector<std::string> sources(const ApiError& error) {
    if (const auto* inner = std::get_if<ApiError::Client>(&error.variant)) {
        return client::sources(*inner);
    }
    return {};
}

support::Error into_error(ApiError error) {
    if (auto* inner = std::get_if<ApiError::Client>(&error.variant)) {
        return client::into_error(std::move(*inner));
    }
    return support::make_error(to_string(error));
}

}  // namespace ov::api
