// The new build written beside the program and swapped in with the old one
// kept (the Windows form is in tests/unit/commands/update_windows_test.cpp).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <support/harness.hpp>
#include <support/platform/self_replace.hpp>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
namespace platform = support::platform;

TEST(SelfReplaceNewFile, TakesThePermissionBitsAndReplacesWhateverWasThere) {
    test_support::TempDir dir;
    const fs::path like = dir / "ov";
    test_support::write_file(like, "old");
    ::chmod(like.c_str(), 04750);
    test_support::write_file(dir / "elsewhere", "keep me");
    struct Case {
        const char* name;
        void (*prepare)(const fs::path& target, const fs::path& elsewhere);
    };
    const Case cases[] = {
        {"nothing there", [](const fs::path&, const fs::path&) {}},
        {"an older file",
         [](const fs::path& target, const fs::path&) { test_support::write_file(target, "stale bytes"); }},
        {"a link elsewhere",
         [](const fs::path& target, const fs::path& elsewhere) { fs::create_symlink(elsewhere, target); }},
    };
    const mode_t old_mask = ::umask(077);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = dir / "ov.new";
        std::error_code ignored;
        fs::remove(target, ignored);
        c.prepare(target, dir / "elsewhere");
        auto file = platform::NewExecutable::create(target, like);
        ASSERT_TRUE(file.has_value()) << file.error().message();
        EXPECT_TRUE(file->write("new ").has_value());
        EXPECT_TRUE(file->write("bytes").has_value());
        ASSERT_TRUE(file->finish().has_value());
        EXPECT_FALSE(fs::is_symlink(target));
        EXPECT_EQ(test_support::read_file(target), "new bytes");
        // Permission bits only, whatever the mask: no set-user-id.
        struct stat info {};
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0750U);
        EXPECT_EQ(test_support::read_file(dir / "elsewhere"), "keep me");
    }
    ::umask(old_mask);

    {
        // Not finished: removed again.
        auto file = platform::NewExecutable::create(dir / "half.new", like);
        ASSERT_TRUE(file.has_value()) << file.error().message();
        EXPECT_TRUE(file->write("half a build").has_value());
    }
    EXPECT_FALSE(fs::exists(dir / "half.new"));

    const auto missing = platform::NewExecutable::create(dir / "x.new", dir / "missing");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().chain, std::vector<std::string>{"No such file or directory"});
    EXPECT_FALSE(fs::exists(dir / "x.new"));
}

TEST(SelfReplaceSwap, OldProgramIsKeptUntilItIsPutBackOrLetGo) {
    test_support::TempDir dir;
    const fs::path exe = dir / "ov";
    for (const bool put_back : {true, false}) {
        SCOPED_TRACE(put_back ? "put back" : "let go");
        test_support::write_file(exe, "old build");
        test_support::write_file(dir / "ov.new", "new build");
        // Left by an earlier update.
        test_support::write_file(dir / "ov.old", "older build");
        struct stat old_file {};
        ASSERT_EQ(::stat(exe.c_str(), &old_file), 0);

        ASSERT_TRUE(platform::install_keeping_previous(dir / "ov.new", exe).has_value());
        EXPECT_EQ(test_support::read_file(exe), "new build");
        EXPECT_EQ(test_support::read_file(dir / "ov.old"), "old build");
        EXPECT_FALSE(fs::exists(dir / "ov.new"));
        if (put_back) {
            ASSERT_TRUE(platform::restore_previous_executable(exe).has_value());
            // The old program itself, not a copy.
            struct stat restored {};
            ASSERT_EQ(::stat(exe.c_str(), &restored), 0);
            EXPECT_EQ(restored.st_ino, old_file.st_ino);
        } else {
            platform::drop_previous_executable(exe);
            EXPECT_EQ(test_support::read_file(exe), "new build");
        }
        EXPECT_FALSE(fs::exists(dir / "ov.old"));
    }

    // A new file that is missing leaves the old program where it was.
    const auto missing = platform::install_keeping_previous(dir / "gone.new", exe);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().chain, std::vector<std::string>{"No such file or directory"});
    EXPECT_EQ(test_support::read_file(exe), "new build");
    EXPECT_FALSE(fs::exists(dir / "ov.old"));
}
