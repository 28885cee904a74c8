#pragma once

#include <expected>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace support {

// A failure with its chain of messages. `chain.front()` is the innermost
// cause; every context added at a call site is pushed to the back, so
// `chain.back()` is the outermost message shown after "Error: ".
struct Error {
    std::vector<std::string> chain;

    // The outermost message; empty text for an error with no messages.
    const std::string& message() const;
    // The causes, outermost first (everything but the message).
    std::vector<std::string> causes() const;
};

template <class T>
using Result = std::expected<T, Error>;

using Status = Result<void>;

// An error with a single message and no causes.
Error make_error(std::string message);

// Return `error` wrapped in one more context message.
Error context(Error error, std::string message);

// Turning other error types into `Error`: typed errors of other modules
// provide an `into_error` overload found by argument-dependent lookup.
inline Error into_error(Error error) { return error; }

// Add `message` as context when `result` failed.
template <class T>
Result<T> with_context(Result<T> result, std::string message) {
    if (!result) {
        return std::unexpected(context(std::move(result).error(), std::move(message)));
    }
    return result;
}

// Same, with the message built only on failure.
template <class T, class MakeMessage>
    requires std::is_invocable_r_v<std::string, MakeMessage>
Result<T> with_context(Result<T> result, MakeMessage&& make_message) {
    if (!result) {
        return std::unexpected(context(std::move(result).error(), make_message()));
    }
    return result;
}

// For a Result over another error type (E with an `into_error` overload).
template <class T, class E>
    requires(!std::is_same_v<E, Error>)
Result<T> with_context(std::expected<T, E> result, std::string message) {
    if (!result) {
        return std::unexpected(context(into_error(std::move(result).error()), std::move(message)));
    }
    if constexpr (std::is_void_v<T>) {
        return {};
    } else {
        return std::move(*result);
    }
}

namespace detail {

// The error of a failed expression on its way out of the enclosing function:
// it becomes the failure of whatever std::expected that function returns,
// unchanged when that holds the same error type, built from it when that
// error type can be, else turned into an `Error` with `into_error`.
template <class E>
struct Propagated {
    E error;

    template <class T, class F>
    operator std::expected<T, F>() && {
        if constexpr (std::is_same_v<F, E>) {
            return std::unexpected(std::move(error));
        } else if constexpr (std::is_constructible_v<F, E>) {
            // An error type that holds this one as it is (an endpoint's
            // error holding a failed request).
            return std::unexpected(F(std::move(error)));
        } else {
            return std::unexpected(F(into_error(std::move(error))));
        }
    }
};

template <class E>
Propagated<std::remove_cvref_t<E>> propagate(E&& error) {
    return {std::forward<E>(error)};
}

}  // namespace detail

}  // namespace support

#define OV_DETAIL_CONCAT2(a, b) a##b
#define OV_DETAIL_CONCAT(a, b) OV_DETAIL_CONCAT2(a, b)

// Evaluate `expr` (an std::expected); on failure return its error from the
// enclosing function: as it is when the function's result holds the same
// error type, as that type built from it when it can be, else converted
// with `into_error`.
#define OV_TRY(expr)                                                                \
    do {                                                                            \
        auto&& ov_try_result_ = (expr);                                             \
        if (!ov_try_result_) {                                                      \
            return ::support::detail::propagate(std::move(ov_try_result_).error()); \
        }                                                                           \
    } while (false)

// Evaluate `expr`; on failure return its error, else move its value into
// `decl` (for example `auto value` or an existing variable).
#define OV_TRY_ASSIGN(decl, expr) OV_DETAIL_TRY_ASSIGN(decl, expr, OV_DETAIL_CONCAT(ov_try_, __LINE__))
#define OV_DETAIL_TRY_ASSIGN(decl, expr, tmp)                        \
    auto tmp = (expr);                                               \
    if (!tmp) {                                                      \
        return ::support::detail::propagate(std::move(tmp).error()); \
    }                                                                \
    decl = std::move(*tmp)
