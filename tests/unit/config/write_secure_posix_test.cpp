// POSIX only: the file modes of the configuration writer (the Windows
// platform tests check its owner-only ACL instead).

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <config/config.hpp>
#include <support/harness.hpp>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> entries_of(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class WriteSecure : public ::testing::Test {
  protected:
    test_support::TempDir dir;
};

TEST_F(WriteSecure, CreatesParentsAndWritesOwnerOnly) {
    const fs::path path = dir / "a" / "b" / "config-x.yml";
    ASSERT_TRUE(config::write_secure(path, "url: u\n").has_value());
    EXPECT_EQ(test_support::read_file(path), "url: u\n");
    EXPECT_EQ(test_support::mode_of(path), 0600U);
    EXPECT_EQ(entries_of(path.parent_path()), std::vector<std::string>{"config-x.yml"});
}

TEST_F(WriteSecure, NarrowsTheAccessOfAnExistingFile) {
    const fs::path path = dir / "config.yml";
    test_support::write_file(path, "old text that is longer than the new one\n");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    ASSERT_TRUE(config::write_secure(path, "new\n").has_value());
    EXPECT_EQ(test_support::read_file(path), "new\n");
    EXPECT_EQ(test_support::mode_of(path), 0600U);
}

TEST_F(WriteSecure, ParentThatIsAFileFailsWithCreateContext) {
    test_support::write_file(dir / "plain", "x");
    const fs::path path = dir / "plain" / "sub" / "config.yml";
    const auto result = config::write_secure(path, "y");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().chain,
              (std::vector<std::string>{"Not a directory", "create " + (dir / "plain" / "sub").string()}));
}

// A write cut short (here: by the file-size limit, as a full disk would)
// must leave the previous file whole and no temporary file behind.
TEST_F(WriteSecure, FailedWriteKeepsTheOldFile) {
    const fs::path path = dir / "config-work.yml";
    test_support::write_file(path, "url: https://a.example.com\ntoken: precious\n");

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto result = config::write_secure(path, std::string(4096, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous_handler);

    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().chain, (std::vector<std::string>{"File too large", "write " + path.string()}));
    EXPECT_EQ(test_support::read_file(path), "url: https://a.example.com\ntoken: precious\n");
    EXPECT_EQ(entries_of(dir.path()), std::vector<std::string>{"config-work.yml"});
}

TEST_F(WriteSecure, FailedRenameRemovesTheTemporaryFile) {
    const fs::path path = dir / "taken";
    fs::create_directories(path / "inside");
    const auto result = config::write_secure(path, "text");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().chain, (std::vector<std::string>{"Is a directory", "write " + path.string()}));
    EXPECT_EQ(entries_of(dir.path()), std::vector<std::string>{"taken"});
}

TEST_F(WriteSecure, LinkedFileStaysLinked) {
    const fs::path real = dir / "dotfiles" / "ov.yml";
    test_support::write_file(real, "old\n");
    const fs::path link = dir / "config.yml";
    fs::create_symlink(real, link);
    ASSERT_TRUE(config::write_secure(link, "new\n").has_value());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(test_support::read_file(real), "new\n");
    EXPECT_EQ(test_support::mode_of(real), 0600U);
}

}  // namespace
