// The script that cross-builds the Windows libraries (scripts/windows-deps.sh)
// takes a prefix built before for its recipe from the cache, without fetching
// or building anything, and stamps it; with the stamp in place it does nothing.

#include <gtest/gtest.h>

#include <string>
#include <support/harness.hpp>
#include <support/skip.hpp>

namespace {

TEST(WindowsLibrariesScript, CopiesThePrefixOfItsRecipeFromTheCache) {
    OV_LINUX_RUN_ONLY("ov takes no part, so the Windows run would only repeat the Linux one");
    const std::string script = (test_support::source_dir() / "scripts" / "windows-deps.sh").string();
    const auto digest = test_support::run_process("/bin/bash", {script, "--recipe"});
    ASSERT_EQ(digest.exit_code, 0) << digest.err;
    ASSERT_EQ(digest.out.size(), 65u) << digest.out;  // 64 hex digits and the newline
    const std::string recipe = digest.out.substr(0, 64);

    test_support::TempDir dir;
    const auto cache = dir / "cache";
    test_support::write_file(cache / recipe / "lib" / "libexample.a", "library");
    test_support::write_file(cache / recipe / "include" / "example.h", "header");
    test_support::write_file(cache / recipe / ".complete", recipe + "\n");
    // Another recipe's prefix, and a copy left half-way, are not taken.
    test_support::write_file(cache / std::string(64, '0') / "lib" / "libother.a", "other");
    test_support::write_file(cache / std::string(64, '0') / ".complete", std::string(64, '0') + "\n");
    test_support::write_file(cache / ".new.abc123" / "lib" / "libhalf.a", "half");

    const auto prefix = dir / "prefix";
    test_support::RunOptions options;
    options.env["OV_WINDOWS_DEPS_CACHE"] = cache.string();
    const auto first = test_support::run_process("/bin/bash", {script, prefix.string()}, options);
    EXPECT_EQ(first.exit_code, 0);
    EXPECT_EQ(first.out, "");
    EXPECT_EQ(first.err,
              "windows-deps: copying the libraries of this recipe from " + (cache / recipe).string() + "\n");
    EXPECT_EQ(test_support::entry_names(prefix), (std::set<std::string>{".complete", "include", "lib"}));
    EXPECT_EQ(test_support::entry_names(prefix / "lib"), std::set<std::string>{"libexample.a"});
    EXPECT_EQ(test_support::read_file(prefix / "lib" / "libexample.a"), "library");
    EXPECT_EQ(test_support::read_file(prefix / "include" / "example.h"), "header");
    EXPECT_EQ(test_support::read_file(prefix / ".complete"), recipe + "\n");

    const auto again = test_support::run_process("/bin/bash", {script, prefix.string()}, options);
    EXPECT_EQ(again.exit_code, 0);
    EXPECT_EQ(again.err, "");
}

}  // namespace
