#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <support/skip.hpp>

#include "auth_work_home.hpp"
#include "store_home.hpp"

// Root running `ov` on a user's store: `sudo -E ov …`, or a root cron job
// with the user's HOME.
namespace {

namespace fs = std::filesystem;

// The user whose store it is.
constexpr unsigned k_user = 4242;

#define OV_ROOT_ONLY()                                                \
    do {                                                              \
        OV_LINUX_RUN_ONLY("owners and links of POSIX files");         \
        if (::geteuid() != 0) {                                       \
            GTEST_SKIP() << "only root runs on another user's files"; \
        }                                                             \
    } while (false)

// `path` and everything below it given to the user.
void give_to_user(const fs::path& path) {
    ASSERT_EQ(::lchown(path.c_str(), k_user, k_user), 0) << path;
    if (fs::is_directory(fs::symlink_status(path))) {
        for (const auto& entry : fs::recursive_directory_iterator(path)) {
            ASSERT_EQ(::lchown(entry.path().c_str(), k_user, k_user), 0) << entry.path();
        }
    }
}

// The entries below `dir` that are not the user's, owner and group.
std::set<std::string> not_the_users(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) != 0 || info.st_uid != k_user || info.st_gid != k_user) {
            names.insert(entry.path().lexically_relative(dir).string());
        }
    }
    return names;
}

test_support::RunResult run_as_user(const StoreHome& store, const std::vector<std::string>& args) {
    return test_support::run_ov(args, {.home = store.home.path(), .uid = k_user});
}

// Whatever root changes in the store stays the user's, so the user is not
// locked out of their own store afterwards.
TEST(RootOnAUsersStore, ChangedFilesStayTheUsers) {
    OV_ROOT_ONLY();
    StoreHome store;
    store.add("work");
    store.add("home");
    store.set_default("work");
    give_to_user(store.home.path());
    for (const std::vector<std::string>& args : {std::vector<std::string>{"config", "set", "board", "B"},
                                                 {"--instance", "home", "config", "set", "sprint", "S"},
                                                 {"auth", "use", "home"}}) {
        SCOPED_TRACE(args.back());
        const auto result = store.run(args);
        EXPECT_EQ(result.exit_code, 0) << result.err;
    }
    EXPECT_EQ(test_support::read_file(store.pointer()), "default: home\n");
    EXPECT_EQ(not_the_users(store.home.path()), std::set<std::string>{});
    EXPECT_EQ(test_support::mode_of(store.instance("work")), 0600U);

    const auto own = run_as_user(store, {"config", "set", "board", "C"});
    EXPECT_EQ(own.exit_code, 0) << own.err;
    EXPECT_EQ(own.out, "Set board in instance 'home'\n");
}

// A login by root into a user's home that has no store yet makes the
// store's directories and files the user's.
TEST(RootOnAUsersStore, ALoginMakesTheStoreTheUsers) {
    OV_ROOT_ONLY();
    StoreAndTracker env{fake::fixture("basic")};
    give_to_user(env.home.path());
    const auto result = env.run({"auth", "login", "--base-url", env.tracker.base_url(), "--instance", "work"},
                                {.stdin_text = std::string(fake::k_token) + "\n",
                                 .stdin_after = std::string("API token: "),
                                 .terminal = test_support::Terminal{}});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(test_support::read_file(env.instance("work")), env.config_text());
    EXPECT_EQ(test_support::entry_names(env.store()),
              (std::set<std::string>{".config-work.yml.lock", "config-work.yml", "config.yml"}));
    EXPECT_EQ(not_the_users(env.home.path()), std::set<std::string>{});
}

// A symbolic link the user planted in their store is not followed by root:
// it could point at any file of root's, which the write would replace.
// The user's own runs follow their links as before.
TEST(RootOnAUsersStore, ALinkTheUserPlantedIsNotFollowed) {
    OV_ROOT_ONLY();
    StoreHome store;
    const fs::path vault = store.home / "vault";
    const fs::path secret = vault / "secret.yml";
    const std::string rule = " is owned by user 4242; run as root, ov follows only links that root owns\n";
    struct Case {
        std::string name;
        // Plants the link; returns it.
        std::function<fs::path()> plant;
        std::vector<std::string> args;
        // The message's context, before its cause.
        std::function<std::string(const fs::path&)> context;
    };
    const std::vector<Case> cases = {
        {"the default pointer",
         [&] {
             fs::remove(store.pointer());
             fs::create_symlink(secret, store.pointer());
             return store.pointer();
         },
         {"auth", "use", "home"},
         [&](const fs::path&) { return "write " + store.pointer().string(); }},
        {"an instance file",
         [&] {
             fs::remove(store.instance("work"));
             fs::create_symlink(secret, store.instance("work"));
             return store.instance("work");
         },
         {"--instance", "work", "config", "set", "board", "B"},
         [&](const fs::path&) { return "write " + store.instance("work").string(); }},
        {"the store's directory",
         [&] {
             test_support::write_file(vault / "config-home.yml", "url: https://home.example.com\ntoken: t\n");
             fs::remove_all(store.dir());
             fs::create_symlink(vault, store.dir());
             return store.dir();
         },
         {"auth", "use", "home"},
         [&](const fs::path&) { return "create " + store.dir().string(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(store.home / ".config");
        fs::remove_all(vault);
        store.add("work");
        store.add("home");
        store.set_default("work");
        // root's own file, which nobody else may read or write
        test_support::write_file(secret, "url: https://root.example.com\ntoken: root-only\n");
        ASSERT_EQ(::chmod(vault.c_str(), 0700), 0);
        give_to_user(store.home / ".config");
        const fs::path link = c.plant();
        ASSERT_EQ(::lchown(link.c_str(), k_user, k_user), 0);
        const std::set<std::string> vault_entries = test_support::entry_names(vault);

        const auto result = store.run(c.args);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err,
                  "Error: " + c.context(link) + "\n\nCaused by:\n    symbolic link " + link.string() + rule);
        EXPECT_EQ(test_support::read_file(secret), "url: https://root.example.com\ntoken: root-only\n");
        EXPECT_EQ(test_support::entry_names(vault), vault_entries);
    }

    // The user's own link, to a dotfile of theirs, is followed in their runs.
    fs::remove_all(store.home / ".config");
    store.add("home");
    const fs::path dotfile = store.home / "dotfiles" / "ov-default.yml";
    test_support::write_file(dotfile, "default: work\n");
    fs::create_symlink(dotfile, store.pointer());
    give_to_user(store.home.path());
    const auto own = run_as_user(store, {"auth", "use", "home"});
    EXPECT_EQ(own.exit_code, 0) << own.err;
    EXPECT_TRUE(fs::is_symlink(store.pointer()));
    EXPECT_EQ(test_support::read_file(dotfile), "default: home\n");
}

}  // namespace
