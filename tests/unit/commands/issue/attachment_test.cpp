#include <gtest/gtest.h>

#include <commands/issue/attachment.hpp>

#include <cstdint>
#include <string>

namespace {

TEST(AttachmentFormatSize, PicksTheUnitAndRoundsTiesToEven) {
    struct Case {
        std::int64_t size;
        std::string text;
    };
    const Case cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {-1, "0 B"},
        {INT64_MIN, "0 B"},
        {1024, "1.00 KB"},
        {1536, "1.50 KB"},
        {1152, "1.12 KB"},  // 1.125 exactly: the tie goes to the even digit
        {1168, "1.14 KB"},  // 1.140625: not a tie, rounded to nearest
        {1178, "1.15 KB"},  // 1.150390625
        {1049, "1.02 KB"},  // 1.0244140625
        {1048575, "1024.00 KB"},
        {1048576, "1.00 MB"},
        {1048576 + 131072, "1.12 MB"},  // 1.125 MB, a tie
        {1073741823, "1024.00 MB"},
        {1073741824, "1.00 GB"},
        {5LL * 1073741824 / 2, "2.50 GB"},
        {INT64_MAX, "8589934592.00 GB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(commands::issue::attachment::format_size(c.size), c.text);
    }
}

}  // namespace
