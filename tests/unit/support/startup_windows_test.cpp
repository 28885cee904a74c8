// The console's output code page: UTF-8 while ov runs, and the one it found
// again once it has ended, however it ends. The exit stand-in
// (stand_in/exits_main.cpp) starts as ov does; run with `around`, it gives
// itself a console at code page 850 first and prints the code page its
// inner run shows and then the one that run leaves behind.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <support/platform/child.hpp>
#include <support/platform/self.hpp>

namespace platform = support::platform;

TEST(StartupWindows, ConsoleGetsItsOutputCodePageBackHoweverTheProgramEnds) {
    const auto self = platform::current_executable();
    ASSERT_TRUE(self.has_value()) << self.error().message();
    const auto stand_in = self->parent_path() / "ov_exit_stand_in.exe";
    for (const char* how : {"return", "exit", "fatal", "closed-pipe", "abort", "terminate", "ctrl-c"}) {
        SCOPED_TRACE(how);
        // The child has a console of its own, without a window.
        const auto captured =
            platform::run_captured(stand_in, {"around", how}, {std::chrono::seconds(60), 1 << 16});
        ASSERT_TRUE(captured.has_value()) << captured.error().message();
        EXPECT_TRUE(captured->success) << captured->status << ": " << captured->err;
        EXPECT_EQ(captured->out, "65001\n850\n");
    }
}
