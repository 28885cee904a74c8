#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <support/fs.hpp>
#include <support/platform/command_line.hpp>
#include <support/platform/env.hpp>
#include <support/platform/local_time.hpp>
#include <support/platform/replacement_file.hpp>
#include <support/platform/sha256.hpp>
#include <vector>

namespace {

std::string hex(const support::platform::Sha256Digest& digest) {
    std::string text;
    for (const auto byte : digest) {
        text += fmt::format("{:02x}", byte);
    }
    return text;
}

TEST(PlatformSha256, KnownDigests) {
    struct Case {
        std::string input;
        std::string digest;
    };
    const std::vector<Case> cases = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {std::string("\0\xff\n", 3), "712450d3c4a79eea9509e75dc1dacdeff58034df538536cfae2da882bd8a0c50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.size());
        const auto digest = support::platform::sha256(c.input);
        ASSERT_TRUE(digest.has_value());
        EXPECT_EQ(hex(*digest), c.digest);
    }
}

TEST(PlatformCommandLine, QuotesOnlyWhatTheRuntimeWouldSplit) {
    struct Case {
        std::vector<std::string> argv;
        std::string line;
    };
    const std::vector<Case> cases = {
        {{"cmd", "/C", "start", "", "https://x.test/issue/A-1"},
         R"(cmd /C start "" https://x.test/issue/A-1)"},
        {{"a b", "c\td"}, R"("a b" "c	d")"},
        {{R"(say "hi")"}, R"("say \"hi\"")"},
        {{R"(C:\dir\)"}, R"(C:\dir\)"},
        {{R"(C:\my dir\)"}, R"("C:\my dir\\")"},
        {{R"(a\"b)"}, R"("a\\\"b")"},
        {{R"(a\\b c)"}, R"("a\\b c")"},
        {{""}, R"("")"},
        {{"", ""}, R"("" "")"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(support::platform::quote_command_line(c.argv), c.line);
    }
}

TEST(PlatformTime, LocalOffsetIsWithinTheWorldsZones) {
    const auto offset = support::platform::local_utc_offset(1'767'225'599);
    ASSERT_TRUE(offset.has_value());
    EXPECT_GE(*offset, -12 * 3600);
    EXPECT_LE(*offset, 14 * 3600);
}

TEST(PlatformEnv, UnsetVariableIsAbsent) {
    EXPECT_FALSE(support::platform::env_var("OV_TEST_SURELY_NOT_SET_ANYWHERE").has_value());
}

// Paths come from UTF-8 text and go back to it unchanged; on Windows they
// hold that text as UTF-16, not read in the ANSI code page.
TEST(PlatformPaths, Utf8TextRoundTrips) {
    for (const std::string text : {"plain.yml", "Zoë 日本/ov é.yml", "🔑", ""}) {
        SCOPED_TRACE(text);
        const std::filesystem::path path = support::fs::path_from_utf8(text);
        EXPECT_EQ(support::fs::utf8_of(path), text);
    }
    const std::filesystem::path path = support::fs::path_from_utf8("Zoë 日本/ov é.yml");
    EXPECT_EQ(support::fs::utf8_of(path.filename()), "ov é.yml");
#if defined(_WIN32)
    EXPECT_EQ(path.wstring(), L"Zo\u00eb \u65e5\u672c/ov \u00e9.yml");
#endif
}

// The names Windows takes for its devices in every directory.
TEST(PlatformPaths, WindowsDeviceNames) {
    struct Case {
        const char* path;
        bool device;
    };
    const Case cases[] = {
        {"NUL", true},
        {"nul", true},
        {"Con", true},
        {"prn", true},
        {"AUX", true},
        {"COM1", true},
        {"com9", true},
        {"LPT1", true},
        {"lpt9", true},
        {"nul.txt", true},
        {"NUL.tar.gz", true},
        {"NUL ", true},
        {"nul .txt", true},
        {"dir/nul", true},
        {"dir/CON.log", true},
        {"COM0", false},
        {"COM10", false},
        {"LPT", false},
        {"nul/x", false},
        {"nullable", false},
        {"connection", false},
        {"x.nul", false},
        {"anul", false},
        {"", false},
        {"auxiliary.txt", false},
        {"comma", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(support::platform::is_windows_device_name(c.path), c.device);
    }
}

}  // namespace
