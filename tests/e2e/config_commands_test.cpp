#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <set>
#include <string>
#include <support/skip.hpp>
#include <thread>
#include <vector>

#include "store_home.hpp"

namespace {

class ConfigCommands : public ::testing::Test {
  protected:
    StoreHome store;

    void SetUp() override {
        store.add("work", "url: https://work.example.com\ntoken: abcd12345wxyz\ntimeout: 30\n");
        store.set_default("work");
    }
};

TEST_F(ConfigCommands, ShowMasksTheToken) {
    store.add("work",
              "url: https://work.example.com\ntoken: 123456789\nboard_name: Main\ndefault_sprint: S 1\n");
    const auto result = store.run({"config", "show"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out,
              "YouTrack URL: https://work.example.com\nAPI Token: 1234...6789\nDefault Board: Main\nDefault "
              "Sprint: S 1\n");
}

TEST_F(ConfigCommands, ShowWithOnlyAUrl) {
    store.add("work", "url: https://work.example.com\n");
    const auto result = store.run({"config", "show"});
    EXPECT_EQ(result.out,
              "YouTrack URL: https://work.example.com\nAPI Token: \nDefault Board: \nDefault Sprint: \n");
}

TEST_F(ConfigCommands, ViewPrintsTheFileFormTokenIncluded) {
    const auto result = store.run({"config", "view"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "url: https://work.example.com\ntoken: abcd12345wxyz\n");
}

TEST_F(ConfigCommands, SetWritesTheWholeFileOwnerOnly) {
    ASSERT_EQ(::chmod(store.instance("work").c_str(), 0644), 0);
    struct Step {
        std::vector<std::string> args;
        std::string file;
    };
    const std::vector<Step> steps = {
        {{"sprint", "Sprint 5"},
         "url: https://work.example.com\ntoken: abcd12345wxyz\ndefault_sprint: Sprint 5\n"},
        {{"board", "yes"},
         "url: https://work.example.com\ntoken: abcd12345wxyz\ndefault_sprint: Sprint 5\nboard_name: "
         "'yes'\n"},
        {{"token", "  new token  "},
         "url: https://work.example.com\ntoken: '  new token  '\ndefault_sprint: Sprint 5\nboard_name: "
         "'yes'\n"},
        {{"sprint", ""}, "url: https://work.example.com\ntoken: '  new token  '\nboard_name: 'yes'\n"},
        {{"url", " HTTP://Other.example.com/yt/ "},
         "url: HTTP://Other.example.com/yt\ntoken: '  new token  '\nboard_name: 'yes'\n"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.args[0] + "=" + step.args[1]);
        const auto result = store.run({"config", "set", step.args[0], step.args[1]});
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.out, "Set " + step.args[0] + " in instance 'work'\n");
        EXPECT_EQ(test_support::read_file(store.instance("work")), step.file);
        // Windows keeps an owner-only ACL instead, which a unit test checks.
        if (!test_support::windows_run()) {
            EXPECT_EQ(test_support::mode_of(store.instance("work")), 0600U);
        }
    }
}

TEST_F(ConfigCommands, SetIgnoresDryRunAndQuiet) {
    const auto result = store.run({"--dry-run", "--quiet", "config", "set", "board", "B"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "Set board in instance 'work'\n");
    EXPECT_EQ(test_support::read_file(store.instance("work")),
              "url: https://work.example.com\ntoken: abcd12345wxyz\nboard_name: B\n");
}

TEST_F(ConfigCommands, SetWithAConfigFileWritesThatFile) {
    const auto file = store.home / "elsewhere" / "ov.yml";
    test_support::write_file(file, "url: https://file.example.com\ntoken: t\n");
    const auto result =
        store.run({"--config", file.string(), "--instance", "work", "config", "set", "board", "true"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "Set board in " + file.string() + "\n");
    EXPECT_EQ(test_support::read_file(file), "url: https://file.example.com\ntoken: t\nboard_name: 'true'\n");
    EXPECT_EQ(test_support::read_file(store.instance("work")),
              "url: https://work.example.com\ntoken: abcd12345wxyz\ntimeout: 30\n");
}

TEST_F(ConfigCommands, UnknownKeyLeavesTheFileUntouched) {
    ASSERT_EQ(::chmod(store.instance("work").c_str(), 0644), 0);
    const auto result = store.run({"config", "set", "colour", "blue"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Error: unknown config key: colour (valid: url, token, sprint, board)\n");
    EXPECT_EQ(test_support::read_file(store.instance("work")),
              "url: https://work.example.com\ntoken: abcd12345wxyz\ntimeout: 30\n");
    EXPECT_EQ(test_support::mode_of(store.instance("work")), 0644U);
}

// A url that no request could go to is refused as a login refuses it, and
// the file is left as it was: no later command fails on it.
TEST_F(ConfigCommands, SetUrlKeepsToTheRuleOfALogin) {
    const std::string before = test_support::read_file(store.instance("work"));
    struct Case {
        std::string value;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"not a url at all", "Error: url `not a url at all` must start with https:// or http://\n"},
        {"yt.example.com", "Error: url `yt.example.com` must start with https:// or http://\n"},
        {"", "Error: url is empty\n"},
        {"https://alice:s3cret@",
         "Error: url `https://alice:***@` is not a valid URL\n\nCaused by:\n    empty host\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const auto result = store.run({"config", "set", "url", c.value});
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(test_support::read_file(store.instance("work")), before);
    }
}

TEST_F(ConfigCommands, SetDoesNotCreateAnInstance) {
    const auto result = store.run({"--instance", "fresh", "config", "set", "url", "https://x.example.com"});
    EXPECT_EQ(result.exit_code, 1);
    const std::string path = store.shown(store.instance("fresh"));
    EXPECT_EQ(result.err,
              "Error: load instance 'fresh' from " + path +
                  "\n\nCaused by:\n    0: config file not found at " + path +
                  ", please run 'ov auth login --base-url <url>'\n    1: No such file or directory\n");
    EXPECT_FALSE(std::filesystem::exists(store.instance("fresh")));
}

// The names in `dir`.
TEST_F(ConfigCommands, SetWritesOwnerOnlyAlsoWithoutUnnamedFiles) {
    OV_LINUX_RUN_ONLY(
        "POSIX permission bits and a file system without unnamed files (the owner-only ACL of Windows has a "
        "unit test)");
    ASSERT_EQ(::chmod(store.instance("work").c_str(), 0644), 0);
    const auto result = test_support::run_ov({"config", "set", "board", "B"},
                                             {.home = store.home.path(), .no_unnamed_files = true});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(test_support::read_file(store.instance("work")),
              "url: https://work.example.com\ntoken: abcd12345wxyz\nboard_name: B\n");
    EXPECT_EQ(test_support::mode_of(store.instance("work")), 0600U);
    EXPECT_EQ(test_support::entry_names(store.dir()),
              (std::set<std::string>{".config-work.yml.lock", "config-work.yml", "config.yml"}));
}

// A device is written as it is: replacing it with a plain file would turn
// /dev/null into one for everybody (as root), or fail for want of a new file
// in /dev (as anyone else).
TEST_F(ConfigCommands, SetWritesADeviceInPlace) {
    std::string device = test_support::windows_run() ? "NUL" : "/dev/null";
    if (!test_support::windows_run() && ::geteuid() == 0) {
        // Root's own copy: a fault that replaced /dev/null would take it
        // from the whole machine.
        device = (store.home / "null").string();
        if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
            GTEST_SKIP() << "root here may not make a device node";
        }
    }
    struct stat before {};
    if (!test_support::windows_run()) {
        ASSERT_EQ(::stat(device.c_str(), &before), 0);
    }
    const auto result = store.run({"--config", device, "config", "set", "url", "https://x.example.com"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "Set url in " + device + "\n");
    if (!test_support::windows_run()) {
        struct stat after {};
        ASSERT_EQ(::stat(device.c_str(), &after), 0);
        EXPECT_TRUE(S_ISCHR(after.st_mode));
        EXPECT_EQ(after.st_rdev, before.st_rdev);
        EXPECT_EQ(after.st_mode, before.st_mode);
    }
}

// What the user may not do with a file is refused as a plain read or write
// would be: a file they may not read is named with the system's error (not
// "not found"), one they may not write is not replaced behind their back.
// A writable file in a directory that takes no new file is written in
// place. Run as nobody when the suite runs as root, who may do anything.
TEST_F(ConfigCommands, KeepsToWhatTheUserMayDo) {
    OV_LINUX_RUN_ONLY(
        "the files the user may not read or write need a run as nobody, and Wine runs as the owner of its "
        "prefix, root here");
    test_support::RunOptions options{.home = store.home.path()};
    if (::geteuid() == 0) {
        options.uid = 65534;
    }
    const auto run = [&](const std::vector<std::string>& args) {
        return test_support::run_ov(args, options);
    };
    std::filesystem::permissions(store.home.path(), std::filesystem::perms(0755));
    const auto open_dir = store.home / "open";
    const auto closed_dir = store.home / "closed";
    const std::string text = "url: https://file.example.com\ntoken: t\n";
    test_support::write_file(open_dir / "read-only.yml", text);
    test_support::write_file(open_dir / "unreadable.yml", text);
    test_support::write_file(closed_dir / "writable.yml", text);
    std::filesystem::permissions(open_dir, std::filesystem::perms(0777));
    ASSERT_EQ(::chmod((open_dir / "read-only.yml").c_str(), 0444), 0);
    ASSERT_EQ(::chmod((open_dir / "unreadable.yml").c_str(), 0), 0);
    ASSERT_EQ(::chmod((closed_dir / "writable.yml").c_str(), 0644), 0);
    if (options.uid) {
        ASSERT_EQ(::chown((closed_dir / "writable.yml").c_str(), *options.uid, *options.uid), 0);
    }
    std::filesystem::permissions(closed_dir, std::filesystem::perms(0555));
    // The instance store, its pointer readable and the instance file not.
    std::filesystem::permissions(store.home / ".config", std::filesystem::perms(0755));
    std::filesystem::permissions(store.dir(), std::filesystem::perms(0755));
    ASSERT_EQ(::chmod(store.pointer().c_str(), 0644), 0);
    ASSERT_EQ(::chmod(store.instance("work").c_str(), 0), 0);

    const std::string read_only = (open_dir / "read-only.yml").string();
    const std::string unreadable = (open_dir / "unreadable.yml").string();
    const std::string instance = store.instance("work").string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {"set on a file the user may not write",
         {"--config", read_only, "config", "set", "url", "https://x.example.com"},
         "Error: write " + read_only + "\n\nCaused by:\n    Permission denied\n"},
        {"a file the user may not read",
         {"--config", unreadable, "config", "show"},
         "Error: read " + unreadable + "\n\nCaused by:\n    Permission denied\n"},
        {"an instance file the user may not read",
         {"config", "show"},
         "Error: load instance 'work' from " + instance + "\n\nCaused by:\n    0: read " + instance +
             "\n    1: Permission denied\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = run(c.args);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
    }
    EXPECT_EQ(test_support::read_file(open_dir / "read-only.yml"), text);
    // The lock of its changes was taken before the write was refused.
    EXPECT_EQ(test_support::entry_names(open_dir),
              (std::set<std::string>{".read-only.yml.lock", "read-only.yml", "unreadable.yml"}));

    const auto writable = closed_dir / "writable.yml";
    const auto result = run({"--config", writable.string(), "config", "set", "board", "B"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "Set board in " + writable.string() + "\n");
    EXPECT_EQ(test_support::read_file(writable), text + "board_name: B\n");
    EXPECT_EQ(test_support::mode_of(writable), 0600U);
    EXPECT_EQ(test_support::entry_names(closed_dir), std::set<std::string>{"writable.yml"});
    std::filesystem::permissions(closed_dir, std::filesystem::perms(0755));
}

// Runs at the same time change one file one after the other: every change
// is kept, whichever order they take.
TEST_F(ConfigCommands, ConcurrentSetsKeepEveryChange) {
    const std::vector<std::string> keys = {"url", "token", "sprint", "board"};
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        const std::string value = "v" + std::to_string(round);
        const std::string url = "https://" + value + ".example.com";
        std::vector<test_support::RunResult> results(keys.size());
        std::vector<std::thread> runs;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            runs.emplace_back([&, i] {
                results[i] = store.run({"config", "set", keys[i], keys[i] == "url" ? url : value});
            });
        }
        for (std::thread& run : runs) {
            run.join();
        }
        for (const auto& result : results) {
            EXPECT_EQ(result.exit_code, 0) << result.err;
        }
        EXPECT_EQ(test_support::read_file(store.instance("work")), "url: " + url + "\ntoken: " + value +
                                                                       "\ndefault_sprint: " + value +
                                                                       "\nboard_name: " + value + "\n");
    }
}

// A configuration file is at most 1 MiB: what holds more (or has no end)
// is refused after that much, not read on until memory runs out.
TEST_F(ConfigCommands, AFileOverOneMebibyteIsRefused) {
    const std::string head = "url: https://big.example.com\ntoken: t\n";
    const std::size_t limit = 1 << 20;
    const auto padded = [&](std::size_t size) {
        return head + std::string(size - head.size() - 1, '#') + "\n";
    };
    test_support::write_file(store.home / "full.yml", padded(limit));
    test_support::write_file(store.home / "over.yml", padded(limit + 1));
    const auto full = store.run({"--config", (store.home / "full.yml").string(), "config", "show"});
    EXPECT_EQ(full.exit_code, 0) << full.err;
    EXPECT_EQ(full.out.substr(0, full.out.find('\n')), "YouTrack URL: https://big.example.com");

    std::vector<std::string> refused = {(store.home / "over.yml").string()};
    if (!test_support::windows_run()) {
        refused.push_back("/dev/zero");
    }
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        const auto result = store.run({"--config", path, "config", "show"});
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "Error: read " + path + "\n\nCaused by:\n    larger than 1048576 bytes\n");
    }
    test_support::write_file(store.pointer(), "default: work\n" + std::string(limit, ' '));
    const auto pointer = store.run({"config", "show"});
    EXPECT_EQ(pointer.exit_code, 1);
    EXPECT_EQ(pointer.err, "Error: read " + store.shown(store.pointer()) +
                               "\n\nCaused by:\n    larger than 1048576 bytes\n");
}

}  // namespace
