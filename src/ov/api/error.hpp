#pragma once

#include <ov/client.hpp>
#include <support/error.hpp>

#include <string>
#include <variant>
#include <vector>

namespace ov::api {

// The error of every endpoint function.
struct ApiError {
    // A failed request, shown exactly as the client error it holds.
    using Client = client::ClientError;
    // No agile board has the name.
    struct BoardNotFound {
        std::string name;
    };
    // A validation or lookup failure; the text is the whole message.
    struct Invalid {
        std::string message;
    };

    std::variant<Client, BoardNotFound, Invalid> variant;

    // Implicit, so a client result converts into an endpoint result.
    ApiError(client::ClientError error) : variant(std::move(error)) {}
    ApiError(BoardNotFound error) : variant(std::move(error)) {}
    ApiError(Invalid error) : variant(std::move(error)) {}
};

template <class T>
using ApiResult = std::expected<T, ApiError>;

// Shorthands for the two endpoint-made errors.
ApiError board_not_found(std::string name);
ApiError invalid(std::string message);

// The client error's text; "board '{name}' not found"; or the Invalid text.
std::string to_string(const ApiError& error);
// The variant name with its value in parentheses, e.g. `Invalid("…")`.
std::string debug_string(const ApiError& error);
// The client error's sources (the wrapper itself adds none); none otherwise.
std::vector<std::string> sources(const ApiError& error);
// A support::Error whose message is the display text and whose causes are
// the sources.
support::Error into_error(ApiError error);

}  // namespace ov::api
