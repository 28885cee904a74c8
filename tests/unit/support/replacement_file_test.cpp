#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <support/harness.hpp>
#include <support/replacement_file.hpp>

namespace {

namespace fs = std::filesystem;
using support::fs::ReplacementFile;

std::set<std::string> entries(const fs::path& dir) {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir)) {
        out.insert(entry.path().filename().string());
    }
    return out;
}

mode_t mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

TEST(ReplacementFile, TheOldFileStaysUntilCommitAndNothingIsLeftWithoutIt) {
    test_support::TempDir dir;
    test_support::write_file(dir / "f", "old");
    {
        auto file = ReplacementFile::create(dir / "f");
        ASSERT_TRUE(file.has_value());
        EXPECT_FALSE(file->write("new and longer"));
        EXPECT_EQ(test_support::read_file(dir / "f"), "old");
    }
    EXPECT_EQ(test_support::read_file(dir / "f"), "old");
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{"f"});

    auto file = ReplacementFile::create(dir / "f");
    ASSERT_TRUE(file.has_value());
    EXPECT_FALSE(file->write("new "));
    EXPECT_FALSE(file->write("text"));
    ASSERT_TRUE(file->commit().has_value());
    EXPECT_EQ(test_support::read_file(dir / "f"), "new text");
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{"f"});
}

TEST(ReplacementFile, PermissionBitsAndLinks) {
    test_support::TempDir dir;
    test_support::write_file(dir / "kept", "x");
    ASSERT_EQ(::chmod((dir / "kept").c_str(), 0640), 0);
    test_support::write_file(dir / "target", "x");
    fs::create_symlink("target", dir / "link");

    struct Case {
        const char* name;
        fs::path path;
        std::optional<mode_t> mode;
        fs::path written;
        mode_t expected;
    };
    const Case cases[] = {
        {"an existing file's bits are kept", dir / "kept", std::nullopt, dir / "kept", 0640},
        {"asked-for bits win", dir / "kept", 0600, dir / "kept", 0600},
        {"a link is followed and stays a link", dir / "link", 0604, dir / "target", 0604},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = ReplacementFile::create(c.path, c.mode);
        ASSERT_TRUE(file.has_value());
        EXPECT_FALSE(file->write(c.name));
        ASSERT_TRUE(file->commit().has_value());
        EXPECT_EQ(test_support::read_file(c.written), c.name);
        EXPECT_EQ(mode_of(c.written), c.expected);
    }
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"kept", "link", "target"}));
}

TEST(ReplacementFile, RefusesADirectoryAndAMissingDirectory) {
    test_support::TempDir dir;
    fs::create_directories(dir / "sub");
    auto directory = ReplacementFile::create(dir / "sub");
    ASSERT_FALSE(directory.has_value());
    EXPECT_EQ(directory.error().message(), "Is a directory");
    auto missing = ReplacementFile::create(dir / "nope" / "f");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message(), "No such file or directory");
    EXPECT_EQ(entries(dir / "sub"), std::set<std::string>{});
}

}  // namespace
