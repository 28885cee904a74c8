// What cmd makes of the address that `open --browser` hands it: a program
// started where `start` would be must be given the address itself. Not the
// names of variables: Wine's cmd drops the carets before it expands
// variables, where Windows's expands them first and finds no name that
// starts with a caret (the table of OpenBrowserCommand has those cases).
#include <gtest/gtest.h>

#include <chrono>
#include <commands/open.hpp>
#include <stand_in/stand_in.hpp>
#include <string>
#include <support/harness.hpp>
#include <support/platform/child.hpp>
#include <support/platform/env.hpp>
#include <vector>

#include "stand_in_program.hpp"

namespace fs = std::filesystem;

TEST(OpenBrowserCommandWindows, CmdHandsOnTheAddressItself) {
    const std::optional<std::string> cmd = support::platform::env_var("ComSpec");
    ASSERT_TRUE(cmd.has_value());
    test_support::TempDir dir;
    const std::string program = update_test::stand_in_program();
    struct Case {
        const char* name;
        std::string url;
        std::string delivered;  // what cmd hands on
    };
    const std::string base = "https://yt.example.com/issue/A-1";
    const Case cases[] = {
        {"plain", base, base},
        {"an encoded base url and a query", "https://yt.example.com/my%20yt/issue/A-1?a=1&b=2",
         "https://yt.example.com/my%20yt/issue/A-1?a=1&b=2"},
        {"operators", base + "&rem|rem^(z)!<w>NUL", base + "&rem|rem^(z)!<w>NUL"},
        {"percent signs", base + "%&x%%y%|%", base + "%&x%%y%|%"},
        {"what no unquoted argument holds", base + " a\"b", base + "%20a%22b"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path opener = dir / ("opener" + std::to_string(n++) + ".exe");
        test_support::write_file(opener, stand_in::with_behaviour(program, {.expected_args = c.delivered}));
        std::vector<std::string> argv =
            commands::open::browser_command(commands::open::Platform::windows, c.url);
        ASSERT_EQ(argv.size(), 5U);
        // cmd /C start "" {address} becomes cmd /C {opener} {address}.
        const std::vector<std::string> args{argv[1], opener.string(), argv[4]};
        const auto captured =
            support::platform::run_captured(*cmd, args, {std::chrono::seconds(60), 1 << 16});
        ASSERT_TRUE(captured.has_value()) << captured.error().message();
        EXPECT_TRUE(captured->success) << captured->status << ": " << captured->err;
        EXPECT_EQ(captured->err, "");
    }
}
