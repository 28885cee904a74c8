#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <support/fs.hpp>
#include <support/platform/command_line.hpp>
#include <support/platform/env.hpp>
#include <support/platform/files.hpp>
#include <support/platform/local_time.hpp>
#include <support/platform/sha256.hpp>
#include <vector>

namespace {

#if defined(_WIN32)
constexpr bool k_windows = true;
#else
constexpr bool k_windows = false;
#endif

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

// The names Windows takes for its devices, by their text: the bare names in
// every version, those followed by spaces, a colon or an extension in some.
TEST(PlatformPaths, WindowsDeviceNames) {
    using support::platform::DeviceName;
    struct Case {
        const char* name;
        DeviceName device;
    };
    const Case cases[] = {
        {"NUL", DeviceName::yes},
        {"nul", DeviceName::yes},
        {"Con", DeviceName::yes},
        {"prn", DeviceName::yes},
        {"AUX", DeviceName::yes},
        {"COM1", DeviceName::yes},
        {"com9", DeviceName::yes},
        {"LPT1", DeviceName::yes},
        {"lpt9", DeviceName::yes},
        {"COM\u00b9", DeviceName::yes},  // COM¹
        {"lpt\u00b3", DeviceName::yes},
        {"CONIN$", DeviceName::yes},
        {"conout$", DeviceName::yes},
        {"NUL ", DeviceName::by_version},
        {"con:", DeviceName::by_version},
        {"com1.txt", DeviceName::by_version},
        {"nul.txt", DeviceName::by_version},
        {"NUL.tar.gz", DeviceName::by_version},
        {"nul .txt", DeviceName::by_version},
        {"conin$.txt", DeviceName::by_version},
        {"COM\u00b9.log", DeviceName::by_version},
        {"COM0", DeviceName::no},
        {"COM10", DeviceName::no},
        {"COM\u2074", DeviceName::no},  // COM⁴
        {"COM\u00b9\u00b9", DeviceName::no},
        {"LPT", DeviceName::no},
        {"nullable", DeviceName::no},
        {"connection", DeviceName::no},
        {"conin", DeviceName::no},
        {"x.nul", DeviceName::no},
        {"anul", DeviceName::no},
        {" nul", DeviceName::no},
        {"", DeviceName::no},
        {"auxiliary.txt", DeviceName::no},
        {"comma", DeviceName::no},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(support::platform::windows_device_name(c.name), c.device);
    }
}

// Whether a path names a device: on Windows its last component by the rule
// above, a name whose reading differs between versions as the system reads
// it (Wine reads "nul.txt" as the device, COM¹ with an extension as a file);
// never elsewhere, where all of these are files.
TEST(PlatformPaths, NamesDeviceOnWindowsOnly) {
    struct Case {
        const char* path;
        bool windows;
    };
    const Case cases[] = {
        {"NUL", true},           {"dir/nul", true},     {"dir/CON.log", true},
        {"nul.txt", true},       {"NUL ", true},        {"COM\u00b9", true},
        {"CONIN$", true},        {"dir/conout$", true}, {"nul/x", false},
        {"nullable.txt", false}, {"x.nul", false},      {"COM0", false},
        {"dir/COM10", false},    {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(support::platform::names_device(support::fs::path_from_utf8(c.path)),
                  c.windows && k_windows);
    }
}

// The names Windows stores a file under as they are; it drops a trailing dot
// or space and refuses reserved characters and controls.
TEST(PlatformPaths, WindowsKeepsName) {
    struct Case {
        std::string name;
        bool kept;
    };
    const Case cases[] = {
        {"a.txt", true},
        {"notes", true},
        {".hidden", true},
        {"a b.txt", true},
        {"Zo\u00eb \u65e5\u672c.txt", true},
        {"a\x7f.txt", true},  // DEL is no control character to Windows
        {"a.txt.", false},
        {"...", false},
        {"a.txt ", false},
        {" ", false},
        {"", false},
        {"q?.txt", false},
        {"a<b>.txt", false},
        {"pipe|.txt", false},
        {"a:b", false},
        {"say \"hi\"", false},
        {"a*", false},
        {"a/b", false},
        {"a\\b", false},
        {"tab\there", false},
        {"line\nend", false},
        {"\x1f", false},
        {std::string("nul\0byte", 8), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(support::platform::windows_keeps_name(c.name), c.kept);
    }
}

}  // namespace
