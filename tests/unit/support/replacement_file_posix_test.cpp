// The POSIX replacement file: permission bits, links, devices, pipes and
// directories that take no new file (platform_windows_test.cpp checks the
// Windows one).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <support/harness.hpp>
#include <support/platform/replacement_file.hpp>
#include <vector>

namespace {

namespace fs = std::filesystem;
using support::platform::Access;
using support::platform::Ownership;
using support::platform::ReplacementFile;

std::set<std::string> entries(const fs::path& dir) {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir)) {
        out.insert(entry.path().filename().string());
    }
    return out;
}

struct stat stat_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

support::Status write_whole(const fs::path& path, std::string_view bytes,
                            Access access = Access::like_existing) {
    OV_TRY_ASSIGN(auto file, ReplacementFile::create(path, access));
    OV_TRY(file.write(bytes));
    return file.commit();
}

constexpr uid_t k_nobody = 65534;

// This process's effective user for as long as the object lives: nobody
// when the test runs as root, who may write anywhere, else the test's own.
class OrdinaryUser {
  public:
    OrdinaryUser() {
        if (::geteuid() == 0) {
            EXPECT_EQ(::setegid(k_nobody), 0);
            EXPECT_EQ(::seteuid(k_nobody), 0);
        }
    }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;
    ~OrdinaryUser() {
        if (::getuid() == 0) {
            EXPECT_EQ(::seteuid(0), 0);
            EXPECT_EQ(::setegid(0), 0);
        }
    }
};

// Hand `path` to the user OrdinaryUser runs as.
void give_to_ordinary_user(const fs::path& path) {
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(path.c_str(), k_nobody, k_nobody), 0);
    }
}

TEST(ReplacementFile, TheOldFileStaysUntilCommitAndNothingIsLeftWithoutIt) {
    test_support::TempDir dir;
    test_support::write_file(dir / "f", "old");
    {
        auto file = ReplacementFile::create(dir / "f");
        ASSERT_TRUE(file.has_value());
        EXPECT_TRUE(file->write("new and longer").has_value());
        EXPECT_EQ(test_support::read_file(dir / "f"), "old");
    }
    EXPECT_EQ(test_support::read_file(dir / "f"), "old");
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{"f"});

    auto file = ReplacementFile::create(dir / "f");
    ASSERT_TRUE(file.has_value());
    EXPECT_TRUE(file->write("new ").has_value());
    EXPECT_TRUE(file->write("text").has_value());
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
        Access access;
        fs::path written;
        mode_t expected;
    };
    const Case cases[] = {
        {"an existing file's bits are kept", dir / "kept", Access::like_existing, dir / "kept", 0640},
        {"owner-only bits win", dir / "kept", Access::owner_only, dir / "kept", 0600},
        {"a link is followed and stays a link", dir / "link", Access::owner_only, dir / "target", 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = ReplacementFile::create(c.path, c.access);
        ASSERT_TRUE(file.has_value());
        EXPECT_TRUE(file->write(c.name).has_value());
        ASSERT_TRUE(file->commit().has_value());
        EXPECT_EQ(test_support::read_file(c.written), c.name);
        EXPECT_EQ(test_support::mode_of(c.written), c.expected);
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

TEST(ReplacementFile, DevicesAndPipesAreWrittenInPlace) {
    test_support::TempDir dir;
    // A pipe, its reading end open already so that the bytes wait in it.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    const int reader = ::open((dir / "pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    // A null device: root's own copy (a fault that replaced /dev/null itself
    // would take it from the whole machine), else /dev/null. A root that may
    // not make a device node does without.
    std::optional<fs::path> device = "/dev/null";
    if (::geteuid() == 0) {
        device = dir / "null";
        if (::mknod(device->c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
            device.reset();
        }
    }
    const struct stat before = device ? stat_of(*device) : stat_of(dir / "pipe");
    const std::set<std::string> names = entries(dir.path());

    ASSERT_TRUE(write_whole(dir / "pipe", "through the pipe", Access::owner_only).has_value());
    char buffer[64] = {};
    const ssize_t got = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(got, 0))), "through the pipe");
    EXPECT_TRUE(S_ISFIFO(stat_of(dir / "pipe").st_mode));
    if (device) {
        ASSERT_TRUE(write_whole(*device, "into nothing", Access::owner_only).has_value());
        EXPECT_TRUE(S_ISCHR(stat_of(*device).st_mode));
        EXPECT_EQ(stat_of(*device).st_rdev, before.st_rdev);
        EXPECT_EQ(stat_of(*device).st_mode, before.st_mode);
    }
    EXPECT_EQ(entries(dir.path()), names);
}

// Without a new file beside it there is no rename: the file is cut and
// written again, at the first write, so a replacement given up before it
// leaves the file as it was.
TEST(ReplacementFile, AWritableFileInADirectoryThatTakesNoNewFileIsRewritten) {
    test_support::TempDir dir;
    const fs::path path = dir / "locked" / "f";
    test_support::write_file(path, "the old and longer contents");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    give_to_ordinary_user(path);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(path.parent_path().c_str(), 0555), 0);
    const ino_t inode = stat_of(path).st_ino;

    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        bool commit;
        std::string contents;
    };
    const Case cases[] = {
        {"given up before a write", {}, false, "the old and longer contents"},
        {"shorter contents in two writes", {"new ", "text"}, true, "new text"},
        {"committed without a write", {}, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            const OrdinaryUser user;
            auto file = ReplacementFile::create(path, Access::owner_only);
            ASSERT_TRUE(file.has_value()) << file.error().message();
            for (const std::string& piece : c.pieces) {
                EXPECT_TRUE(file->write(piece).has_value());
            }
            if (c.commit) {
                EXPECT_TRUE(file->commit().has_value());
            }
        }
        EXPECT_EQ(test_support::read_file(path), c.contents);
        EXPECT_EQ(stat_of(path).st_ino, inode);
        EXPECT_EQ(test_support::mode_of(path), 0600U);
        EXPECT_EQ(entries(path.parent_path()), std::set<std::string>{"f"});
    }
    ::chmod(path.parent_path().c_str(), 0755);
}

// The new file's name does not grow with the target's: every name the file
// system takes can be written, and one it does not take fails before
// anything is written.
TEST(ReplacementFile, AnyNameTheFileSystemTakes) {
    test_support::TempDir dir;
    const std::string longest(255, 'n');
    for (const char* contents : {"new", "replaced"}) {
        SCOPED_TRACE(contents);
        ASSERT_TRUE(write_whole(dir / longest, contents).has_value());
        EXPECT_EQ(test_support::read_file(dir / longest), contents);
    }
    auto too_long = ReplacementFile::create(dir / (longest + "n"));
    ASSERT_FALSE(too_long.has_value());
    EXPECT_EQ(too_long.error().message(), "File name too long");
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{longest});
}

// Another user, for what root does with that user's files.
constexpr uid_t k_user = 4242;
constexpr gid_t k_group = 4243;

// Root replacing a file of another user's with Ownership::kept: the file
// keeps its owner and group, a new one takes its directory's, and without
// Ownership::kept (an attachment saved, say) both are root's as before.
TEST(ReplacementFile, RunAsRootAUsersFilesStayTheirs) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root writes files of another user";
    }
    test_support::TempDir dir;
    ASSERT_EQ(::chown(dir.path().c_str(), k_user, k_group), 0);
    struct Case {
        const char* name;
        const char* file;
        bool existed;
        Ownership ownership;
        uid_t owner;
        gid_t group;
    };
    const Case cases[] = {
        {"a replaced file keeps its owner and group", "kept", true, Ownership::kept, k_user, k_group + 1},
        {"a new file is the directory's owner's", "new", false, Ownership::kept, k_user, k_group},
        {"otherwise a replaced file becomes root's", "taken", true, Ownership::writer, 0, 0},
        {"otherwise a new file is root's", "new-as-ever", false, Ownership::writer, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / c.file;
        if (c.existed) {
            test_support::write_file(path, "old");
            ASSERT_EQ(::chown(path.c_str(), k_user, k_group + 1), 0);
        }
        auto file = ReplacementFile::create(path, Access::owner_only, c.ownership);
        ASSERT_TRUE(file.has_value()) << file.error().message();
        EXPECT_TRUE(file->write("new").has_value());
        ASSERT_TRUE(file->commit().has_value());
        EXPECT_EQ(test_support::read_file(path), "new");
        EXPECT_EQ(stat_of(path).st_uid, c.owner);
        EXPECT_EQ(stat_of(path).st_gid, c.group);
        EXPECT_EQ(test_support::mode_of(path), 0600U);
    }
}

// Run as root with Ownership::kept, a link that another user owns is not
// followed, wherever it stands in the path: that user could point it at any
// file of root's. Root's own links are followed, and without
// Ownership::kept every link is, as the system does.
TEST(ReplacementFile, RunAsRootFollowsNoLinkOfAnotherUser) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root writes through links of another user";
    }
    test_support::TempDir dir;
    test_support::write_file(dir / "real" / "target", "root's own");
    fs::create_symlink("real/target", dir / "users-link");
    fs::create_symlink("real", dir / "users-dir-link");
    fs::create_symlink("real/target", dir / "roots-link");
    for (const char* link : {"users-link", "users-dir-link"}) {
        ASSERT_EQ(::lchown((dir / link).c_str(), k_user, k_group), 0);
    }
    const std::string rule = "; run as root, ov follows only links that root owns";
    struct Case {
        const char* name;
        fs::path path;
        Ownership ownership;
        std::string error;  // empty: written through to real/target
    };
    const Case cases[] = {
        {"another user's link", dir / "users-link", Ownership::kept,
         "symbolic link " + (dir / "users-link").string() + " is owned by user 4242" + rule},
        {"another user's link to a directory", dir / "users-dir-link" / "target", Ownership::kept,
         "symbolic link " + (dir / "users-dir-link").string() + " is owned by user 4242" + rule},
        {"root's own link", dir / "roots-link", Ownership::kept, ""},
        {"any link without the rule", dir / "users-link", Ownership::writer, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::write_file(dir / "real" / "target", "root's own");
        auto file = ReplacementFile::create(c.path, Access::owner_only, c.ownership);
        if (!c.error.empty()) {
            ASSERT_FALSE(file.has_value());
            EXPECT_EQ(file.error().chain, std::vector<std::string>{c.error});
            EXPECT_EQ(test_support::read_file(dir / "real" / "target"), "root's own");
            continue;
        }
        ASSERT_TRUE(file.has_value()) << file.error().message();
        EXPECT_TRUE(file->write(c.name).has_value());
        ASSERT_TRUE(file->commit().has_value());
        EXPECT_EQ(test_support::read_file(dir / "real" / "target"), c.name);
        EXPECT_TRUE(fs::is_symlink(c.path));
    }
    EXPECT_EQ(entries(dir / "real"), std::set<std::string>{"target"});
    EXPECT_EQ(entries(dir.path()),
              (std::set<std::string>{"real", "roots-link", "users-dir-link", "users-link"}));
}

}  // namespace
