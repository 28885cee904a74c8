#include <gtest/gtest.h>

#include <support/error.hpp>
#include <variant>

using support::Error;
using support::Result;

namespace {

Result<int> fails() { return std::unexpected(support::make_error("inner")); }

Result<int> adds_context() {
    OV_TRY_ASSIGN(int value, support::with_context(fails(), "middle"));
    return value + 1;
}

}  // namespace

namespace typed {

// An error of another module, with more to it than a message.
struct Failure {
    int code = 0;
    std::string text;
};

template <class T>
using Outcome = std::expected<T, Failure>;

Error into_error(Failure failure) {
    return support::make_error(failure.text + " #" + std::to_string(failure.code));
}

Outcome<int> fails(int code) { return std::unexpected(Failure{code, "broken"}); }
Outcome<void> fails_void(int code) { return std::unexpected(Failure{code, "broken"}); }

// The same error type on both sides: passed on as it is.
Outcome<int> keeps_with_try(int code) {
    OV_TRY(fails_void(code));
    return 0;
}
Outcome<int> keeps_with_assign(int code) {
    OV_TRY_ASSIGN(const int value, fails(code));
    return value;
}
// A Result over Error: converted by the error's own `into_error`.
Result<int> converts_with_try(int code) {
    OV_TRY(fails_void(code));
    return 0;
}
Result<int> converts_with_assign(int code) {
    OV_TRY_ASSIGN(const int value, fails(code));
    return value;
}

// An error of a module above, which holds a Failure as it is (as an
// endpoint's error holds a failed request), or any other error.
struct Wider {
    Wider(Failure failure) : held(std::move(failure)) {}
    Wider(Error error) : held(std::move(error)) {}
    std::variant<Failure, Error> held;
};

// A result over an error that can be built from the one that failed: built
// from it, not from its `into_error` text.
std::expected<int, Wider> widens_with_try(int code) {
    OV_TRY(fails_void(code));
    return 0;
}
std::expected<int, Wider> widens_with_assign(int code) {
    OV_TRY_ASSIGN(const int value, fails(code));
    return value;
}

Outcome<int> doubled(Outcome<int> input) {
    OV_TRY_ASSIGN(const int value, std::move(input));
    return value * 2;
}

}  // namespace typed

TEST(Error, TryKeepsTheErrorTypeOfTheEnclosingFunction) {
    for (const auto& keep : {typed::keeps_with_try, typed::keeps_with_assign}) {
        const typed::Outcome<int> result = keep(7);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().code, 7);
        EXPECT_EQ(result.error().text, "broken");
    }
}

TEST(Error, TryConvertsAnotherErrorTypeIntoError) {
    for (const auto& convert : {typed::converts_with_try, typed::converts_with_assign}) {
        const Result<int> result = convert(7);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().chain, (std::vector<std::string>{"broken #7"}));
    }
}

TEST(Error, TryBuildsAnErrorTypeThatHoldsTheFailedOne) {
    for (const auto& widen : {typed::widens_with_try, typed::widens_with_assign}) {
        const auto result = widen(7);
        ASSERT_FALSE(result);
        const auto* held = std::get_if<typed::Failure>(&result.error().held);
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->code, 7);
        EXPECT_EQ(held->text, "broken");
    }
}

TEST(Error, TryAssignPassesTheValueOnOnSuccess) {
    const typed::Outcome<int> result = typed::doubled(21);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, 42);
}

TEST(Error, ContextChainKeepsOutermostLast) {
    auto result = support::with_context(adds_context(), "outer");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "outer");
    EXPECT_EQ(result.error().causes(), (std::vector<std::string>{"middle", "inner"}));
}

TEST(Error, EmptyChainHasEmptyMessageAndNoCauses) {
    const Error none{};
    EXPECT_EQ(none.message(), "");
    EXPECT_TRUE(none.causes().empty());
}
