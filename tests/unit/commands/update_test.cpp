#include <gtest/gtest.h>

#include <commands/update.hpp>
#include <filesystem>
#include <optional>
#include <string>
#include <support/harness.hpp>
#include <support/platform/sha256.hpp>
#include <vector>

#include "update_smoke_test_cases.hpp"

namespace fs = std::filesystem;
namespace update = commands::update;

namespace {

const std::string k_digest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";  // of "abc"

std::string upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

}  // namespace

TEST(UpdateBase, TypedUrlWinsUnlessBlank) {
    struct Case {
        const char* name;
        std::optional<std::string> url;
        std::string built_in;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"typed", "https://pkg.example/x", "https://built.in/y", "https://pkg.example/x"},
        {"spaces kept", " https://pkg.example/x ", "https://built.in/y", " https://pkg.example/x "},
        {"blank uses the built-in", "   ", "https://built.in/y", "https://built.in/y"},
        {"absent uses the built-in", std::nullopt, "https://built.in/y", "https://built.in/y"},
        {"neither", std::nullopt, "", std::nullopt},
        {"blank and none built in", "\t", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(update::choose_base(c.url, c.built_in), c.expected);
    }
}

TEST(UpdateDownloadUrl, TrailingSlashesMakeNoDifference) {
    for (const char* base : {"https://pkg.example/generic/orvanta", "https://pkg.example/generic/orvanta/",
                             "https://pkg.example/generic/orvanta///"}) {
        SCOPED_TRACE(base);
        EXPECT_EQ(update::build_download_url(base, "ov-windows-x86_64.exe"),
                  "https://pkg.example/generic/orvanta/latest/ov-windows-x86_64.exe");
    }
    EXPECT_EQ(update::build_download_url(" https://x/ ", "a"), " https://x/ /latest/a");
}

TEST(UpdateNewFile, ExtensionBecomesNewBesideTheProgram) {
    struct Case {
        fs::path exe;
        fs::path expected;
    };
    const Case cases[] = {
        {"/opt/bin/ov.exe", "/opt/bin/ov.new"},
        {"/opt/bin/ov", "/opt/bin/ov.new"},
        {"/opt/b.d/ov-linux-x86_64", "/opt/b.d/ov-linux-x86_64.new"},
        // Never the program itself.
        {"/opt/bin/ov.new", "/opt/bin/ov.new.new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exe.string());
        EXPECT_EQ(update::new_file_path(c.exe), c.expected);
    }
}

TEST(UpdateBuildDates, LaterLastModifiedOnlyMeansNewer) {
    struct Case {
        const char* last_modified;
        const char* build_time;
        std::optional<bool> expected;
    };
    const Case cases[] = {
        {"Tue, 15 Dec 2026 19:13:58 GMT", "2026-12-15T19:13:58Z", false},
        {"Tue, 15 Dec 2026 19:13:59 GMT", "2026-12-15T19:13:58Z", true},
        {"Tue, 15 Dec 2026 19:13:57 GMT", "2026-12-15T19:13:58Z", false},
        {"Tue, 15 Dec 2026 20:13:59 +0100", "2026-12-15T19:13:58Z", true},
        // Compared to the nanosecond.
        {"Tue, 15 Dec 2026 19:13:58 GMT", "2026-12-15T19:13:57.999999999Z", true},
        {"Tue, 15 Dec 2026 19:13:58 GMT", "2026-12-15T19:13:58.000000001Z", false},
        {"yesterday", "2026-12-15T19:13:58Z", std::nullopt},
        {"Tue, 15 Dec 2026 19:13:58 GMT", "unknown", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.last_modified) + " / " + c.build_time);
        EXPECT_EQ(update::compare_build_dates(c.last_modified, c.build_time), c.expected);
    }
}

TEST(UpdateFreshness, OnlyAReadableOlderDateSkipsTheDownload) {
    const std::string build_time = "2026-12-15T19:13:58Z";
    struct Case {
        const char* name;
        std::uint16_t status;
        std::vector<ov::client::HeaderField> headers;
        bool wanted;
    };
    const Case cases[] = {
        {"not found", 404, {{"Last-Modified", "Tue, 15 Dec 2026 19:13:58 GMT"}}, true},
        {"no Last-Modified", 200, {{"Content-Length", "3"}}, true},
        {"not a date", 200, {{"Last-Modified", "soon"}}, true},
        {"a byte beyond ASCII", 200, {{"Last-Modified", "Tue, 15 Dec 2026 19:13:58 GMT \xC2\xA0"}}, true},
        {"a control byte", 200, {{"Last-Modified", "Tue, 15 Dec 2026 19:13:58\x01GMT"}}, true},
        {"a tab is text", 200, {{"Last-Modified", "Tue, 15 Dec 2026\t19:13:58 GMT"}}, false},
        {"same time, any case of the name", 200, {{"last-modified", "Tue, 15 Dec 2026 19:13:58 GMT"}}, false},
        {"later", 200, {{"Last-Modified", "Tue, 15 Dec 2026 19:13:59 GMT"}}, true},
        {"any success status", 204, {{"Last-Modified", "Mon, 14 Dec 2026 19:13:58 GMT"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ov::client::PlainResponse head{c.status, c.headers, {}, std::nullopt};
        EXPECT_EQ(update::download_wanted(head, build_time), c.wanted);
    }
}

TEST(UpdateDigest, FirstWordMustBeSixtyFourHexDigits) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"lower case", k_digest, k_digest},
        {"upper case is lowered", upper(k_digest), k_digest},
        {"followed by a file name", k_digest + "  ov.exe", k_digest},
        {"after Unicode spaces", "\xC2\xA0\xE2\x80\x83" + k_digest + "\xE3\x80\x80x", k_digest},
        {"63 characters", k_digest.substr(1), std::nullopt},
        {"65 characters", k_digest + "0", std::nullopt},
        {"not hexadecimal", "g" + k_digest.substr(1), std::nullopt},
        {"second word not looked at", "sha256: " + k_digest, std::nullopt},
        {"empty", "", std::nullopt},
        {"only spaces", " \t\r\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(update::first_hex_64(c.text), c.expected);
    }
}

TEST(UpdateSidecar, ReadsBsdAndLineForms) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"BSD form", "SHA256 (ov-windows-x86_64.exe) = " + k_digest + "\n", k_digest},
        {"upper case, two spaces, CRLF", upper(k_digest) + "  ov-windows-x86_64.exe\r\n", k_digest},
        {"comment line first", "# release 1.2.3\n" + k_digest + "  ov-windows-x86_64.exe\n", k_digest},
        {"'=' in an earlier line", "# key=value\n" + k_digest + "  ov.exe\n", k_digest},
        {"only the last '=' is tried", "a = " + k_digest + " = x\n", std::nullopt},
        {"indented line", "\n\n   " + k_digest + "\n", k_digest},
        {"63 characters", k_digest.substr(1) + "  ov.exe\n", std::nullopt},
        {"65 characters", k_digest + "0  ov.exe\n", std::nullopt},
        {"HTML page", "<html><body>Not here</body></html>", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(update::parse_sha256_sidecar(c.text), c.expected);
    }
}

TEST(UpdateSha256, KnownDigests) {
    EXPECT_EQ(update::sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(update::sha256_hex("abc"), k_digest);
    EXPECT_EQ(update::sha256_hex(std::string(1'000'000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// A download is digested piece by piece as it arrives.
TEST(UpdateSha256, PiecesGiveTheDigestOfTheWhole) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::string digest;
    };
    const Case cases[] = {
        {"nothing", {}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"empty pieces around", {"", "ab", "", "c", ""}, k_digest},
        {"a million bytes unevenly",
         {std::string(1, 'a'), std::string(65'535, 'a'), std::string(934'464, 'a')},
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto stream = support::platform::Sha256Stream::create();
        ASSERT_TRUE(stream.has_value());
        for (const std::string& piece : c.pieces) {
            ASSERT_TRUE(stream->add(piece).has_value());
        }
        const auto digest = stream->finish();
        ASSERT_TRUE(digest.has_value());
        EXPECT_EQ(update::hex_of(*digest), c.digest);
    }
}

TEST(UpdateWritable, ProbeLeavesNothingBehindAndNamesOtherFailures) {
    test_support::TempDir dir;
    EXPECT_TRUE(update::check_writable(dir.path()).has_value());
    EXPECT_TRUE(fs::is_empty(dir.path()));

    // A file where the directory should be: no permission problem, so the
    // system's own error is shown under the probe's context.
    test_support::write_file(dir / "file", "x");
    const auto result = update::check_writable(dir / "file");
    ASSERT_FALSE(result.has_value());
    ASSERT_EQ(result.error().chain.size(), 2U);
    EXPECT_EQ(result.error().chain[1], "probe write access for " + (dir / "file").string());
#if !defined(_WIN32)
    EXPECT_EQ(result.error().chain[0], "Not a directory");
#endif
}

#if !defined(_WIN32)
// Shell scripts as new builds; the Windows form is in update_windows_test.cpp.
TEST(UpdateSmokeTest, RunsTheProgramWithVersion) {
    test_support::TempDir dir;
    const auto script = [](const std::string& body) { return "#!/bin/sh\n" + body + "\n"; };
    const update_test::SmokeTestCase cases[] = {
        {"banner", script("[ \"$1\" = --version ] && [ $# -eq 1 ] && echo '  ov 1.2.3 (x)  '"),
         "ov 1.2.3 (x)", ""},
        {"stdin is empty", script("read line || echo 'ov eof'"), "ov eof", ""},
        {"invalid UTF-8 replaced", script("printf 'ov \\377'"), "ov \xEF\xBF\xBD", ""},
        {"no output", script("echo '   '"), std::nullopt,
         "{exe} --version produced no output (expected the version banner)"},
        {"killed", script("kill -9 $$"), std::nullopt,
         "{exe} --version exited with signal: 9 (SIGKILL): no stderr"},
    };
    update_test::expect_smoke_tests(dir.path(), cases, "prog", "");
    EXPECT_EQ(update_test::expect_spawn_failure(dir / "missing"), "No such file or directory");
}
#endif
