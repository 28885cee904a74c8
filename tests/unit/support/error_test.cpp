#include <gtest/gtest.h>

#include <support/error.hpp>

using support::Error;
using support::Result;

namespace {

Result<int> fails() { return std::unexpected(support::make_error("inner")); }

Result<int> adds_context() {
    OV_TRY_ASSIGN(int value, support::with_context(fails(), "middle"));
    return value + 1;
}

}  // namespace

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
