// The POSIX side of the platform layer: the program's own file through
// /proc/self/exe, errno codes and the system's texts (platform_windows_test.cpp
// is the Windows side).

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
    EXPECT_EQ(platform::create_new_file(dir / "probe"), platform::NewFile::created);
    EXPECT_EQ(fs::file_size(dir / "probe"), 0U);
    const auto again = platform::create_new_file(dir / "probe");
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().message(), "File exists");
}
