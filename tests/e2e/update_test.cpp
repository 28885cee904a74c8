#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <build/version.hpp>
#include <ctime>
#include <fake_registry/fake_registry.hpp>
#include <filesystem>
#include <functional>
#include <set>
#include <stand_in/stand_in.hpp>
#include <string>
#include <support/datetime.hpp>
#include <support/harness.hpp>
#include <support/platform/self.hpp>
#include <support/skip.hpp>
#include <vector>
#include "tracker_session.hpp"

namespace fs = std::filesystem;

namespace {

// The build time of the program under test as an HTTP date, moved by `shift` seconds.
std::string http_date_of_build(std::int64_t shift) {
    const auto instant = support::datetime::parse_rfc3339(build::k_build_time);
    const std::time_t seconds = static_cast<std::time_t>(instant->seconds + shift);
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
    return text;
}

// A published build that, run with --version, prints `out` and `err` and
// then exits with `code` (perhaps leaving a child running), never ends, or
// prints `out` for ever: a shell
// script, or in the Windows run the stand-in build told so (tests/stand_in).
std::string build_printing(const std::string& out, const std::string& err = "", int code = 0,
                           stand_in::Then then = stand_in::Then::exit) {
    if (test_support::windows_run()) {
        static const std::string program = test_support::read_file(std::getenv("OV_E2E_STAND_IN"));
        return stand_in::with_behaviour(
            program, {.out = out, .err = err, .exit_code = code, .expected_args = "--version", .then = then});
    }
    std::string text = "#!/bin/sh\n";
    if (!out.empty()) {
        text += "printf '%s' '" + out + "'\n";
    }
    if (!err.empty()) {
        text += "printf '%s' '" + err + "' >&2\n";
    }
    switch (then) {
        case stand_in::Then::exit:
            break;
        case stand_in::Then::hang:
            // Not `exec`: the shell waits for a child of its own.
            return text + "sleep 600\n";
        case stand_in::Then::repeat:
            return text + "while printf '%s' '" + out + "'; do :; done\n";
        case stand_in::Then::leave_child_holding_output:
            text += "sleep 600 &\n";
            break;
        case stand_in::Then::leave_child_on_its_own:
            text += "sleep 600 >/dev/null 2>&1 &\n";
            break;
    }
    return text + "exit " + std::to_string(code) + "\n";
}

// A published build that crashes at once.
std::string crashing_build() {
    if (test_support::windows_run()) {
        return build_printing("", "", static_cast<int>(0xC0000005u));
    }
    return "#!/bin/sh\nulimit -c 0\nkill -SEGV $$\n";
}

// How the operating system describes the end of `crashing_build`.
std::string crash_text() {
    return test_support::windows_run() ? "exit code: 0xc0000005" : "signal: 11 (SIGSEGV)";
}

// The size and SHA-256 digest of `bytes`, or of the file at `path`: what
// tells programs apart without comparing them byte by byte.
std::string fingerprint_of(std::string_view bytes) {
    return std::to_string(bytes.size()) + " bytes, SHA-256 " + fake::sha256_hex_of(bytes);
}
std::string fingerprint(const fs::path& path) { return fingerprint_of(test_support::read_file(path)); }

// How the operating system describes the exit status `code`.
std::string exit_text(int code) {
    return (test_support::windows_run() ? "exit code: " : "exit status: ") + std::to_string(code);
}

constexpr const char* k_new_banner = "ov 9.9.9 (0123456789ab, built 2030-01-01T00:00:00Z)";
const std::string& new_build() {
    static const std::string build = build_printing(std::string(k_new_banner) + "\n");
    return build;
}

// A copy of `ov` (ov.exe in the Windows run) installed in a directory of its
// own, and a registry that publishes a newer build under "/generic/orvanta".
struct UpdateSetup {
    bool windows = test_support::windows_run();
    test_support::TempDir root;
    fs::path dir = root / "bin";
    std::string name = windows ? "ov.exe" : "ov";
    fs::path exe = dir / name;
    std::string asset{
        (windows ? support::platform::asset_name_for("windows", "x86_64") : support::platform::asset_name())
            .value_or("no-asset")};
    fake::FakeRegistry registry;
    std::string original_print = original_fingerprint();

    UpdateSetup() {
        fs::create_directories(dir);
        fs::copy_file(test_support::program_under_test(), exe);
        // Readable and searchable by anyone, for the runs under another user.
        fs::permissions(root.path(), fs::perms(0755));
        fs::permissions(dir, fs::perms(0755));
        fs::permissions(exe, fs::perms(0755));
        registry.publish(asset_path(), new_build(), http_date_of_build(1));
        registry.start();
    }
    ~UpdateSetup() {
        std::error_code ignored;
        fs::permissions(dir, fs::perms(0755), ignored);
    }

    static const std::string& original_fingerprint() {
        static const std::string print = fingerprint(test_support::program_under_test());
        return print;
    }

    std::string base() const { return registry.base_url() + "/generic/orvanta/"; }
    std::string asset_path() const { return "/generic/orvanta/latest/" + asset; }
    std::string download_url() const { return registry.base_url() + asset_path(); }
    void put(const std::string& suffix, fake::RegistryFile file) {
        registry.put(asset_path() + suffix, std::move(file));
    }

    test_support::RunResult run(std::vector<std::string> args, test_support::RunOptions options = {}) const {
        return test_support::run_installed(exe, args, std::move(options));
    }
    // How the program names a file of its install directory.
    std::string shown(const fs::path& path) const {
        return windows ? test_support::wine_path(path) : path.string();
    }
    test_support::RunResult update(std::vector<std::string> extra = {}) const {
        std::vector<std::string> args{"update", "--url", base()};
        args.insert(args.end(), extra.begin(), extra.end());
        return run(args);
    }

    std::vector<std::string> sent() const {
        std::vector<std::string> lines;
        for (const auto& request : registry.requests()) {
            lines.push_back(request.line());
        }
        return lines;
    }
    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
    // The install directory after a swap: the new program, and on Windows
    // the old one moved aside (the next run removes it).
    std::set<std::string> swapped_files() const {
        return windows ? std::set<std::string>{name, name + ".old"} : std::set<std::string>{name};
    }
    // The install as it was: the old program alone in its directory.
    void expect_untouched() const {
        EXPECT_EQ(files(), std::set<std::string>{name});
        EXPECT_EQ(fingerprint(exe), original_print) << "the installed program changed";
    }
    // `text` with every "{exe}" replaced by how the program names its file.
    std::string with_exe(std::string text) const {
        for (std::size_t at = text.find("{exe}"); at != std::string::npos; at = text.find("{exe}")) {
            text.replace(at, 5, shown(exe));
        }
        return text;
    }
    std::string updated_output(const std::string& to) const {
        return "Updating from " + download_url() + "\nUpdated " + shown(exe) +
               "\n  from: " + build::k_version_text + "\n  to:   " + to + "\n";
    }
    std::vector<std::string> full_exchange() const {
        return {"HEAD " + asset_path(), "GET " + asset_path(), "GET " + asset_path() + ".sha256"};
    }
};

}  // namespace

TEST(Update, DryRunInEitherPositionSendsNothing) {
    const std::vector<std::vector<std::string>> spellings = {{"update", "--dry-run"},
                                                             {"--dry-run", "update"}};
    for (const auto& spelling : spellings) {
        SCOPED_TRACE(spelling.front());
        UpdateSetup setup;
        std::vector<std::string> args = spelling;
        args.insert(args.end(), {"--url", setup.base()});
        const auto result = setup.run(args);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.out, "Updating from " + setup.download_url() +
                                  "\n(dry-run) would download and replace the running binary\n");
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(setup.sent().empty());
        setup.expect_untouched();
    }
}

TEST(Update, UnwritableInstallDirectoryFailsBeforeAnythingIsPrinted) {
    OV_LINUX_RUN_ONLY(
        "Wine runs as the Unix user who owns its prefix, root here, who may write anywhere (the Windows "
        "error codes of a permission problem have a unit test)");
    for (const bool dry_run : {true, false}) {
        SCOPED_TRACE(dry_run ? "dry run" : "update");
        UpdateSetup setup;
        fs::permissions(setup.dir, fs::perms(0555));
        test_support::RunOptions options;
        // Root may write anywhere: the program then runs as an ordinary user.
        if (::geteuid() == 0) {
            options.uid = 65534;
        }
        std::vector<std::string> args{"update", "--url", setup.base()};
        if (dry_run) {
            args.push_back("--dry-run");
        }
        const auto result = setup.run(args, options);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err,
                  "Error: permission denied: cannot write to " + setup.dir.string() +
                      ". Re-run from an Administrator prompt, or move the binary to a directory you own "
                      "(e.g. `%USERPROFILE%\\bin\\ov.exe`).\n");
        EXPECT_TRUE(setup.sent().empty());
        fs::permissions(setup.dir, fs::perms(0755));
        setup.expect_untouched();
    }
}

TEST(Update, LastModifiedDecidesWhetherToDownload) {
    struct Case {
        const char* name;
        int head_status;
        std::optional<std::string> last_modified;
        bool downloads;
    };
    const Case cases[] = {
        {"HEAD answered 404", 404, http_date_of_build(0), true},
        {"no Last-Modified", 200, std::nullopt, true},
        {"not a date", 200, "yesterday", true},
        {"one second after the build", 200, http_date_of_build(1), true},
        {"the build time itself", 200, http_date_of_build(0), false},
        {"an hour before the build", 200, http_date_of_build(-3600), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateSetup setup;
        setup.put("", {.body = new_build(), .last_modified = c.last_modified, .head_status = c.head_status});
        const auto result = setup.update();
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.err, "");
        if (c.downloads) {
            EXPECT_EQ(result.out, setup.updated_output("9.9.9 (0123456789ab, built 2030-01-01T00:00:00Z)"));
            EXPECT_EQ(setup.sent(), setup.full_exchange());
            EXPECT_TRUE(test_support::read_file(setup.exe) == new_build());
            EXPECT_EQ(setup.files(), setup.swapped_files());
        } else {
            EXPECT_EQ(result.out, "Updating from " + setup.download_url() + "\nAlready up to date (built " +
                                      build::k_build_time + "). Pass `--force` to reinstall anyway.\n");
            EXPECT_EQ(setup.sent(), std::vector<std::string>{"HEAD " + setup.asset_path()});
            setup.expect_untouched();
        }
    }
}

TEST(Update, ForceSkipsTheFreshnessCheck) {
    UpdateSetup setup;
    setup.put("", {.body = new_build(), .last_modified = http_date_of_build(0)});
    const auto result = setup.update({"--force"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, setup.updated_output("9.9.9 (0123456789ab, built 2030-01-01T00:00:00Z)"));
    EXPECT_EQ(setup.sent(), (std::vector<std::string>{"GET " + setup.asset_path(),
                                                      "GET " + setup.asset_path() + ".sha256"}));
}

TEST(Update, RequestsCarryNoCredentialsOrHeadersOfOurs) {
    UpdateSetup setup;
    const auto result = setup.update();
    ASSERT_EQ(result.exit_code, 0) << result.err;
    ASSERT_EQ(setup.registry.requests().size(), 3U);
    for (const auto& request : setup.registry.requests()) {
        SCOPED_TRACE(request.line());
        EXPECT_EQ(request.header("Authorization"), std::nullopt);
        std::set<std::string> names;
        for (const auto& [name, value] : request.headers) {
            names.insert(name);
        }
        EXPECT_EQ(names, (std::set<std::string>{"Accept", "Host"}));
        EXPECT_EQ(request.header("Accept"), "*/*");
    }
}

TEST(Update, InstallsTheRealProgramAndReportsItsVersion) {
    UpdateSetup setup;
    const std::string original = test_support::read_file(setup.exe);
    setup.registry.publish(setup.asset_path(), original, http_date_of_build(1));
    if (!setup.windows) {
        fs::permissions(setup.exe, fs::perms(0750));
    }
    struct stat before {};
    ASSERT_EQ(::stat(setup.exe.c_str(), &before), 0);
    const auto result = setup.update();
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, setup.updated_output(build::k_version_text));
    // The same bytes, but a new file in the old one's place.
    EXPECT_EQ(fingerprint(setup.exe), setup.original_print);
    struct stat after {};
    ASSERT_EQ(::stat(setup.exe.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    if (!setup.windows) {
        EXPECT_EQ(fs::status(setup.exe).permissions(), fs::perms(0750));
    }
    EXPECT_EQ(setup.files(), setup.swapped_files());
}

TEST(Update, AcceptsEverySidecarForm) {
    const std::string digest = fake::sha256_hex_of(new_build());
    std::string upper = digest;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    struct Case {
        const char* name;
        std::string (*text)(const std::string& digest, const std::string& upper, const std::string& asset);
    };
    const Case cases[] = {
        {"BSD form", [](const std::string& d, const std::string&,
                        const std::string& a) { return "SHA256 (" + a + ") = " + d + "\n"; }},
        {"upper case with CRLF", [](const std::string&, const std::string& u,
                                    const std::string& a) { return u + "  " + a + "\r\n"; }},
        {"comment line first",
         [](const std::string& d, const std::string&, const std::string& a) {
             return "# built by the release job\n" + d + "  " + a + "\n";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateSetup setup;
        setup.put(".sha256", {.body = c.text(digest, upper, setup.asset)});
        const auto result = setup.update();
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.out, setup.updated_output("9.9.9 (0123456789ab, built 2030-01-01T00:00:00Z)"));
    }
}

TEST(Update, RefusesToInstallWithoutAMatchingDigest) {
    const std::string digest = fake::sha256_hex_of(new_build());
    struct Case {
        const char* name;
        fake::RegistryFile sidecar;
        std::string error;  // after "Error: ", with the sidecar URL as {url}
    };
    const std::string other = fake::sha256_hex_of("something else");
    const Case cases[] = {
        {"63 characters",
         {.body = digest.substr(1) + "  ov\n"},
         "sidecar at {url} did not contain a SHA-256 digest: " + digest.substr(1) + "  ov"},
        {"65 characters",
         {.body = digest + "0  ov\n"},
         "sidecar at {url} did not contain a SHA-256 digest: " + digest + "0  ov"},
        {"another build's digest",
         {.body = other + "  ov\n"},
         "checksum mismatch: expected " + other + " (from {url}), got " + digest +
             ". Refusing to install. Re-run `ov update` later, or fetch the binary manually."},
        {"no sidecar",
         {.body = "gone", .status = 404},
         "no checksum at {url} (HTTP 404 Not Found); refusing to install an unverified binary"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateSetup setup;
        setup.put(".sha256", c.sidecar);
        const auto result = setup.update();
        std::string error = c.error;
        const std::string sidecar_url = setup.download_url() + ".sha256";
        error.replace(error.find("{url}"), 5, sidecar_url);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.out, "Updating from " + setup.download_url() + "\n");
        EXPECT_EQ(result.err, "Error: " + error + "\n");
        EXPECT_EQ(setup.sent(), setup.full_exchange());
        setup.expect_untouched();
    }
}

TEST(Update, SmokeTestOfTheNewBuild) {
    struct Case {
        const char* name;
        std::string build;
        std::string to;  // the "to" version
    };
    const Case cases[] = {
        {"banner with the name", new_build(), "9.9.9 (0123456789ab, built 2030-01-01T00:00:00Z)"},
        {"banner without the name", build_printing("  9.9.9 (x)  \n"), "9.9.9 (x)"},
        {"name not followed by a space", build_printing("ovx 1.0\n"), "ovx 1.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateSetup setup;
        setup.registry.publish(setup.asset_path(), c.build, http_date_of_build(1));
        const auto result = setup.update();
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, setup.updated_output(c.to));
        EXPECT_EQ(fingerprint(setup.exe), fingerprint_of(c.build));
        EXPECT_EQ(setup.files(), setup.swapped_files());
    }
}

// A new build that does not answer `--version` with its banner, promptly
// and briefly, is taken out again: the old program is back, byte for byte.
TEST(Update, FailedSmokeTestPutsThePreviousProgramBack) {
    const std::string failed =
        "Error: smoke test of the new binary at {exe} failed; the previous program was put back\n\nCaused "
        "by:\n";
    struct Case {
        const char* name;
        std::string build;
        std::string causes;  // {exe} stands for the installed program
    };
    const Case cases[] = {
        {"prints nothing", build_printing(""),
         "    {exe} --version produced no output (expected the version banner)\n"},
        {"fails with a message", build_printing("", " no such option \n", 3),
         "    {exe} --version exited with " + exit_text(3) + ": no such option\n"},
        {"fails silently", build_printing("", "", 4),
         "    {exe} --version exited with " + exit_text(4) + ": no stderr\n"},
        {"crashes", crashing_build(), "    {exe} --version exited with " + crash_text() + ": no stderr\n"},
        {"hangs", build_printing("ov 9.9.9", "", 0, stand_in::Then::hang),
         "    {exe} --version did not finish within 5 seconds and was ended\n"},
        {"prints for ever", build_printing("ov 9.9.9\n", "", 0, stand_in::Then::repeat),
         "    {exe} --version printed more than 8 KiB and was ended\n"},
        {"is no program", "this is not a program\n",
         "    0: spawn {exe} --version\n    1: " +
             std::string(test_support::windows_run() ? "Bad EXE format for %1." : "Exec format error") +
             "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateSetup setup;
        setup.registry.publish(setup.asset_path(), c.build, http_date_of_build(1));
        const auto result = setup.update();
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.err, setup.with_exe(failed + c.causes));
        EXPECT_EQ(result.out, "Updating from " + setup.download_url() + "\n");
        EXPECT_EQ(setup.sent(), setup.full_exchange());
        setup.expect_untouched();
    }
}

// Ctrl-C while the new build runs ends it and puts the old program back.
TEST(Update, InterruptedSmokeTestPutsThePreviousProgramBack) {
    OV_LINUX_RUN_ONLY("Ctrl-C typed on a pseudo-terminal while the new build runs");
    UpdateSetup setup;
    // The build tells the terminal that it runs, then never ends.
    setup.registry.publish(setup.asset_path(), "#!/bin/sh\necho 'new build runs' > /dev/tty\nsleep 600\n",
                           http_date_of_build(1));
    const auto result = setup.run(
        {"update", "--url", setup.base()},
        {.stdin_text = "\x03", .stdin_after = "new build runs", .terminal = test_support::Terminal{}});
    EXPECT_EQ(result.exit_code, 1) << result.err;
    EXPECT_EQ(result.err,
              setup.with_exe("Error: smoke test of the new binary at {exe} failed; the previous program was "
                             "put back\n\nCaused by:\n    {exe} --version was ended because the update "
                             "was interrupted\n"));
    EXPECT_EQ(result.out, "Updating from " + setup.download_url() + "\nnew build runs\n");
    setup.expect_untouched();
}

TEST(Update, DownloadFailures) {
    UpdateSetup setup;
    setup.put("", {.body = "no such build", .status = 404});
    const auto result = setup.update();
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "Updating from " + setup.download_url() + "\n");
    EXPECT_EQ(result.err, "Error: download " + setup.download_url() + "\n\nCaused by:\n    HTTP 404 from " +
                              setup.download_url() + ": no such build\n");
    EXPECT_EQ(setup.sent(),
              (std::vector<std::string>{"HEAD " + setup.asset_path(), "GET " + setup.asset_path()}));
    setup.expect_untouched();
}

TEST(Update, NewFileThatCannotBeWrittenLeavesTheProgram) {
    UpdateSetup setup;
    fs::create_directory(setup.dir / "ov.new");
    const auto result = setup.update();
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "Updating from " + setup.download_url() + "\n");
    EXPECT_EQ(result.err, "Error: write " + setup.shown(setup.dir / "ov.new") + "\n\nCaused by:\n    " +
                              (setup.windows ? "Access denied." : "Is a directory") + "\n");
    EXPECT_EQ(fingerprint(setup.exe), setup.original_print);
    EXPECT_EQ(setup.files(), (std::set<std::string>{setup.name, "ov.new"}));
}

TEST(Update, UnreachableRegistryFailsAtTheDownload) {
    UpdateSetup setup;
    const std::string base = setup.base();
    setup.registry.stop();
    const auto result = setup.run({"update", "--url", base});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "Updating from " + setup.download_url() + "\n");
    const std::string head = "Error: GET " + setup.download_url() + "\n\nCaused by:\n";
    EXPECT_EQ(result.err.substr(0, head.size()), head) << result.err;
    setup.expect_untouched();
}

TEST(Update, WithoutARegistryTheUrlIsNeeded) {
    if (std::string_view(build::k_update_url).empty()) {
        for (const char* url : {"", "   "}) {
            SCOPED_TRACE(std::string("url '") + url + "'");
            UpdateSetup setup;
            std::vector<std::string> args{"update"};
            if (*url != '\0') {
                args.insert(args.end(), {"--url", url});
            }
            const auto result = setup.run(args);
            EXPECT_EQ(result.exit_code, 1);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(
                result.err,
                "Error: no package registry was set when this ov was built (ORVANTA_UPDATE_URL); pass --url "
                "<registry base URL>\n");
            EXPECT_TRUE(setup.sent().empty());
        }
    } else {
        GTEST_SKIP() << "this build has a registry: " << build::k_update_url;
    }
}

TEST(Update, DebugLogNamesTheDigestAndAFailedFreshnessCheck) {
    UpdateSetup setup;
    const auto verbose = setup.run({"-vv", "update", "--url", setup.base()}, {.env = {{"NO_COLOR", "1"}}});
    ASSERT_EQ(verbose.exit_code, 0) << verbose.err;
    // Log lines go to standard error, between nothing of the command's own output.
    const std::string updating = "Updating from " + setup.download_url() + "\nUpdated ";
    EXPECT_EQ(verbose.out.substr(0, updating.size()), updating) << verbose.out;
    EXPECT_EQ(TrackerSession::without_timestamps(verbose.err),
              "DEBUG ov::commands::update: checksum verified: " + fake::sha256_hex_of(new_build()) + "\n");

    // Unreachable: the freshness check only leaves a debug line, with its
    // whole chain on one line; the download then fails.
    UpdateSetup offline;
    const std::string base = offline.base();
    offline.registry.stop();
    const auto failed = offline.run({"-vv", "update", "--url", base}, {.env = {{"NO_COLOR", "1"}}});
    EXPECT_EQ(failed.exit_code, 1);
    const std::string url = offline.download_url();
    EXPECT_EQ(failed.out, "Updating from " + url + "\n");
    const std::string lines = TrackerSession::without_timestamps(failed.err);
    const std::string debug =
        "DEBUG ov::commands::update: freshness check failed, continuing with download: HEAD " + url +
        ": transport error to " + url + ": ";
    EXPECT_EQ(lines.substr(0, debug.size()), debug) << lines;
    const std::string first_line = lines.substr(0, lines.find('\n') + 1);
    EXPECT_EQ(lines.substr(first_line.size(), 7), "Error: ") << lines;
}

TEST(Update, NextRunRemovesTheProgramMovedAside) {
    UpdateSetup setup;
    if (!setup.windows) {
        GTEST_SKIP() << "only the Windows build moves the running program aside";
    }
    test_support::write_file(setup.dir / (setup.name + ".old"), "the build before");
    const auto result = setup.run({"--version"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(setup.files(), std::set<std::string>{setup.name});
}

TEST(Update, PasswordInTheUrlIsHiddenInEveryMessage) {
    const std::string digest = fake::sha256_hex_of(new_build());
    const std::string other = fake::sha256_hex_of("another build");
    struct Case {
        const char* name;
        std::function<void(UpdateSetup&)> arrange;
        // Standard error without time stamps; {url} is the download URL and
        // {sidecar} its checksum's, as shown, {port} the registry's port.
        std::string err;
    };
    const std::string stalled =
        "Timeout was reached\n    1: Timeout was reached\n    2: Operation too slow. Less "
        "than 1 bytes/sec transferred the last 2 seconds\n";
    const Case cases[] = {
        {"update", [](UpdateSetup&) {}, "DEBUG ov::commands::update: checksum verified: " + digest + "\n"},
        {"download refused",
         [](UpdateSetup& setup) { setup.put("", {.body = "no such build", .status = 404}); },
         "Error: download {url}\n\nCaused by:\n    HTTP 404 from {url}: no such build\n"},
        {"download answered with nothing",
         [](UpdateSetup& setup) { setup.put("", {.body = new_build(), .stall = fake::Stall::get_answer}); },
         "Error: GET {url}\n\nCaused by:\n    0: transport error to {url}: " + stalled},
        {"registry unreachable", [](UpdateSetup& setup) { setup.registry.stop(); },
         "DEBUG ov::commands::update: freshness check failed, continuing with download: HEAD {url}: "
         "transport "
         "error to {url}: Couldn't connect to server: Couldn't connect to server: Failed to connect to "
         "127.0.0.1 port {port}: Couldn't "
         "connect to server\nError: GET {url}\n\nCaused by:\n    0: transport error to {url}: Couldn't "
         "connect "
         "to server\n    1: Couldn't connect to server\n    2: Failed to connect to 127.0.0.1 port {port}: "
         "Couldn't connect to server\n"},
        {"no checksum", [](UpdateSetup& setup) { setup.put(".sha256", {.body = "gone", .status = 404}); },
         "Error: no checksum at {sidecar} (HTTP 404 Not Found); refusing to install an unverified binary\n"},
        {"checksum answered with nothing",
         [](UpdateSetup& setup) { setup.put(".sha256", {.body = "x", .stall = fake::Stall::get_answer}); },
         "Error: could not fetch the checksum from {sidecar}; refusing to install an unverified "
         "binary\n\nCaused "
         "by:\n    0: transport error to {sidecar}: " +
             stalled},
        {"no digest in the checksum", [](UpdateSetup& setup) { setup.put(".sha256", {.body = "nothing\n"}); },
         "Error: sidecar at {sidecar} did not contain a SHA-256 digest: nothing\n"},
        {"another build's digest",
         [other](UpdateSetup& setup) { setup.put(".sha256", {.body = other + "  ov\n"}); },
         "Error: checksum mismatch: expected " + other + " (from {sidecar}), got " + digest +
             ". Refusing to install. Re-run `ov update` later, or fetch the binary manually.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateSetup setup;
        const std::string address = setup.registry.base_url().substr(std::string_view("http://").size());
        const std::string port = address.substr(address.find(':') + 1);
        const std::string typed = "http://alice:s3cret@" + address + "/generic/orvanta/";
        const std::string url = "http://alice:***@" + address + setup.asset_path();
        c.arrange(setup);
        const auto result = setup.run({"-vv", "update", "--url", typed},
                                      {.env = {{"NO_COLOR", "1"}, {"OV_TEST_PLAIN_STALL_SECONDS", "2"}}});
        std::string err = c.err;
        for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
                 {"{sidecar}", url + ".sha256"}, {"{url}", url}, {"{port}", port}}) {
            for (std::size_t at = err.find(name); at != std::string::npos; at = err.find(name)) {
                err.replace(at, name.size(), value);
            }
        }
        EXPECT_EQ(TrackerSession::without_timestamps(result.err), err);
        EXPECT_EQ(result.out.substr(0, result.out.find('\n') + 1), "Updating from " + url + "\n");
        EXPECT_EQ(result.out.find("s3cret"), std::string::npos) << result.out;
    }
}

// Each request is given up on when its answer stops coming: the update
// never waits for ever, and installs nothing it did not fully receive.
TEST(Update, RegistryThatStopsSendingIsGivenUpOn) {
    const std::string digest = fake::sha256_hex_of(new_build());
    const std::string stalled =
        "Timeout was reached\n    1: Timeout was reached\n    2: Operation too slow. Less "
        "than 1 bytes/sec transferred the last 2 seconds\n";
    struct Case {
        const char* name;
        std::string suffix;  // of the file that stalls: "" for the build, ".sha256" for its checksum
        fake::Stall stall;
        std::string err;  // without time stamps; {url} the download URL; empty when the update goes ahead
    };
    const Case cases[] = {
        {"freshness check answered with nothing", "", fake::Stall::head_answer, ""},
        {"download answered with nothing", "", fake::Stall::get_answer,
         "Error: GET {url}\n\nCaused by:\n    0: transport error to {url}: " + stalled},
        {"download stops halfway", "", fake::Stall::get_body,
         "Error: read body from {url}\n\nCaused by:\n    0: transport error to {url}: " + stalled},
        {"checksum answered with nothing", ".sha256", fake::Stall::get_answer,
         "Error: could not fetch the checksum from {url}.sha256; refusing to install an unverified "
         "binary\n\nCaused by:\n    0: transport error to {url}.sha256: " +
             stalled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateSetup setup;
        const std::string body = c.suffix.empty() ? new_build() : digest + "  ov\n";
        setup.put(c.suffix, {.body = body, .last_modified = http_date_of_build(1), .stall = c.stall});
        const auto result =
            setup.run({"update", "--url", setup.base()}, {.env = {{"OV_TEST_PLAIN_STALL_SECONDS", "2"}}});
        std::string err = c.err;
        for (std::size_t at = err.find("{url}"); at != std::string::npos; at = err.find("{url}")) {
            err.replace(at, 5, setup.download_url());
        }
        EXPECT_EQ(result.err, err);
        if (err.empty()) {
            EXPECT_EQ(result.exit_code, 0);
            EXPECT_EQ(result.out, setup.updated_output("9.9.9 (0123456789ab, built 2030-01-01T00:00:00Z)"));
        } else {
            EXPECT_EQ(result.exit_code, 1);
            EXPECT_EQ(result.out, "Updating from " + setup.download_url() + "\n");
            setup.expect_untouched();
        }
    }
}

// A build announced as larger than an update may be is refused before a byte
// of it is read (the registry sends only a few bytes of the size it claims).
TEST(Update, BuildAnnouncedLargerThanTheLimitIsRefusedAtOnce) {
    UpdateSetup setup;
    setup.put("",
              {.body = "a few bytes", .last_modified = http_date_of_build(1), .content_length = 600 << 20});
    const auto result = setup.update();
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "Updating from " + setup.download_url() + "\n");
    const std::string url = setup.download_url();
    EXPECT_EQ(result.err, "Error: read body from " + url + "\n\nCaused by:\n    0: transport error to " +
                              url +
                              ": response body too large\n    1: response body too large\n    2: the answer "
                              "announces 629145600 bytes, more than the 536870912 allowed\n");
    EXPECT_EQ(setup.sent(),
              (std::vector<std::string>{"HEAD " + setup.asset_path(), "GET " + setup.asset_path()}));
    setup.expect_untouched();
}
