#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <support/harness.hpp>
#include <support/platform/files.hpp>
#include <support/platform/self.hpp>
#include <system_error>

namespace fs = std::filesystem;
namespace platform = support::platform;

TEST(PlatformAsset, PublishedPlatformsOnly) {
    struct Case {
        const char* os;
        const char* arch;
        std::optional<std::string_view> expected;
    };
    const Case cases[] = {
        {"windows", "x86_64", "ov-windows-x86_64.exe"},
        {"linux", "x86_64", "ov-linux-x86_64"},
        {"linux", "aarch64", "ov-linux-aarch64"},
        {"windows", "aarch64", std::nullopt},
        {"macos", "aarch64", std::nullopt},
        {"other", "other", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.os) + "/" + c.arch);
        EXPECT_EQ(platform::asset_name_for(c.os, c.arch), c.expected);
    }
}

TEST(PlatformSelf, ExecutableIsThisTestProgram) {
    const auto exe = platform::current_executable();
    ASSERT_TRUE(exe.has_value());
    EXPECT_TRUE(exe->is_absolute());
    EXPECT_EQ(fs::canonical(*exe), fs::canonical("/proc/self/exe"));
}

TEST(PlatformPermissionDenied, OnlyAccessErrors) {
    EXPECT_TRUE(platform::is_permission_denied(std::make_error_code(std::errc::permission_denied)));
    EXPECT_TRUE(platform::is_permission_denied(std::error_code(EPERM, std::system_category())));
    EXPECT_FALSE(platform::is_permission_denied(std::make_error_code(std::errc::read_only_file_system)));
    EXPECT_FALSE(platform::is_permission_denied(std::make_error_code(std::errc::no_such_file_or_directory)));
    EXPECT_FALSE(platform::is_permission_denied(std::error_code(EIO, std::system_category())));
}

TEST(PlatformCreateNew, FailsWhenTheFileExists) {
    test_support::TempDir dir;
    EXPECT_FALSE(platform::create_new_file(dir / "probe"));
    EXPECT_EQ(fs::file_size(dir / "probe"), 0U);
    EXPECT_EQ(platform::create_new_file(dir / "probe"), std::errc::file_exists);
}

TEST(PlatformWriteExecutable, TakesThePermissionBitsAndReplacesWhateverWasThere) {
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
        ASSERT_TRUE(platform::write_executable(target, "new bytes", like).has_value());
        EXPECT_FALSE(fs::is_symlink(target));
        EXPECT_EQ(test_support::read_file(target), "new bytes");
        // Permission bits only, whatever the mask: no set-user-id.
        struct stat info {};
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0750U);
        EXPECT_EQ(test_support::read_file(dir / "elsewhere"), "keep me");
    }
    ::umask(old_mask);

    const auto missing = platform::write_executable(dir / "x.new", "bytes", dir / "missing");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().chain, std::vector<std::string>{"No such file or directory"});
    EXPECT_FALSE(fs::exists(dir / "x.new"));
}

TEST(PlatformReplaceExecutable, NewFileTakesTheName) {
    test_support::TempDir dir;
    test_support::write_file(dir / "ov", "old");
    test_support::write_file(dir / "ov.new", "new");
    ASSERT_TRUE(platform::replace_executable(dir / "ov.new", dir / "ov").has_value());
    EXPECT_EQ(test_support::read_file(dir / "ov"), "new");
    EXPECT_FALSE(fs::exists(dir / "ov.new"));

    const auto missing = platform::replace_executable(dir / "gone.new", dir / "ov");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().chain, std::vector<std::string>{"No such file or directory"});
    EXPECT_EQ(test_support::read_file(dir / "ov"), "new");
}
