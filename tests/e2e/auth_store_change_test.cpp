#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "store_home.hpp"

namespace {

namespace fs = std::filesystem;

class AuthChange : public ::testing::Test {
  protected:
    StoreHome store;

    void SetUp() override {
        store.add("work");
        store.add("home");
        store.set_default("work");
    }

    std::string pointer_text() const {
        return fs::exists(store.pointer()) ? test_support::read_file(store.pointer()) : "(none)";
    }
};

TEST_F(AuthChange, UseMovesTheDefault) {
    const auto result = store.run({"auth", "use", "home"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "Default instance is now 'home'.\n");
    EXPECT_EQ(pointer_text(), "default: home\n");
    // Windows keeps an owner-only ACL instead, which a unit test checks.
    if (!test_support::windows_run()) {
        EXPECT_EQ(test_support::mode_of(store.pointer()), 0600U);
    }
}

TEST_F(AuthChange, UseUnderTheFlags) {
    struct Case {
        std::string name;
        std::vector<std::string> flags;
        std::string out;
        std::string pointer;
    };
    const std::vector<Case> cases = {
        {"dry run",
         {"--dry-run"},
         "DRY-RUN: would set default instance to 'home' (write " + store.shown(store.pointer()) + ")\n",
         "default: work\n"},
        {"dry run and quiet", {"--dry-run", "--quiet"}, "", "default: work\n"},
        {"quiet", {"--quiet"}, "", "default: home\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.set_default("work");
        std::vector<std::string> args = c.flags;
        args.insert(args.end(), {"auth", "use", "home"});
        const auto result = store.run(args);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(pointer_text(), c.pointer);
    }
}

TEST_F(AuthChange, UseRefusals) {
    store.add("Bad");
    struct Case {
        std::string name;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"gone",
         "Error: instance 'gone' does not exist; run `ov auth login --base-url <url>` first or `ov auth "
         "list` to see "
         "what's available\n"},
        // existence is looked at before the name rules
        {"Missing",
         "Error: instance 'Missing' does not exist; run `ov auth login --base-url <url>` first or `ov auth "
         "list` to "
         "see what's available\n"},
        {"Bad", "Error: instance name must start with a lowercase letter: 'Bad'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = store.run({"auth", "use", c.name});
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(pointer_text(), "default: work\n");
    }
}

TEST_F(AuthChange, LogoutOfAnotherInstance) {
    const auto result = store.run({"--instance", "work", "auth", "logout", "home"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "Removed instance 'home'.\n");
    EXPECT_FALSE(fs::exists(store.instance("home")));
    EXPECT_TRUE(fs::exists(store.instance("work")));
    EXPECT_EQ(pointer_text(), "default: work\n");
}

TEST_F(AuthChange, LogoutOfTheDefaultNeedsForce) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"auth", "logout"}, {"auth", "logout", "work"}}) {
        const auto refused = store.run(args);
        EXPECT_EQ(refused.exit_code, 1);
        EXPECT_EQ(refused.err,
                  "Error: 'work' is the default instance; switch the default with `ov auth use <other>` "
                  "first or pass "
                  "`--force`\n");
        EXPECT_TRUE(fs::exists(store.instance("work")));
    }
    const auto forced = store.run({"auth", "logout", "--force"});
    EXPECT_EQ(forced.exit_code, 0) << forced.err;
    EXPECT_EQ(forced.out, "Removed instance 'work'.\n(Was the default; no instance is currently default.)\n");
    EXPECT_FALSE(fs::exists(store.instance("work")));
    EXPECT_EQ(pointer_text(), "(none)");
    // What is left is named, with the way to make it the default.
    const auto next = store.run({"list"});
    EXPECT_EQ(next.exit_code, 1);
    EXPECT_EQ(next.err,
              "Error: no default instance; the instances are 'home'. Run `ov auth use <name>` to make one of "
              "them the default.\n");
}

TEST_F(AuthChange, LogoutUnderTheFlags) {
    const std::string work = store.shown(store.instance("work"));
    const std::string home = store.shown(store.instance("home"));
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::string out;
        bool removed;
    };
    const std::vector<Case> cases = {
        {"dry run of the default",
         {"--dry-run", "auth", "logout", "--force"},
         "DRY-RUN: would delete " + work + " and clear the default pointer\n",
         false},
        {"dry run of another",
         {"--dry-run", "auth", "logout", "home"},
         "DRY-RUN: would delete " + home + "\n",
         false},
        {"dry run and quiet", {"--dry-run", "--quiet", "auth", "logout", "work", "--force"}, "", false},
        {"quiet", {"--quiet", "auth", "logout", "home"}, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.add("home");
        const auto result = store.run(c.args);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.out, c.out);
        EXPECT_TRUE(fs::exists(store.instance("work")));
        EXPECT_EQ(fs::exists(store.instance("home")), !c.removed);
        EXPECT_EQ(pointer_text(), "default: work\n");
    }
}

TEST_F(AuthChange, LogoutRefusals) {
    store.add("Bad");
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::string pointer;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"no name and no default",
         {"auth", "logout"},
         "",
         "Error: no instance name supplied and no default set; pass a name or run `ov auth list`\n"},
        // a missing default is reported as missing, not as the default
        {"default without a file",
         {"auth", "logout"},
         "default: gone\n",
         "Error: instance 'gone' does not exist\n"},
        {"missing name",
         {"auth", "logout", "nope", "--force"},
         "default: work\n",
         "Error: instance 'nope' does not exist\n"},
        {"name against the rules",
         {"auth", "logout", "Bad"},
         "default: work\n",
         "Error: instance name must start with a lowercase letter: 'Bad'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::write_file(store.pointer(), c.pointer);
        const auto result = store.run(c.args);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        for (const std::string name : {"work", "home", "Bad"}) {
            EXPECT_TRUE(fs::exists(store.instance(name))) << name;
        }
    }
}

}  // namespace
