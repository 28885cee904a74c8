#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <support/harness.hpp>
#include <support/platform/file.hpp>
#include <support/platform/scratch_file.hpp>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// The system's temporary directory is `dir` for as long as this lives.
class TemporaryDirectory {
  public:
    explicit TemporaryDirectory(const std::filesystem::path& dir) {
#if defined(_WIN32)
        SetEnvironmentVariableW(L"TMP", dir.c_str());
#else
        ::setenv("TMPDIR", dir.c_str(), 1);
#endif
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    ~TemporaryDirectory() {
#if defined(_WIN32)
        SetEnvironmentVariableW(L"TMP", nullptr);
#else
        ::unsetenv("TMPDIR");
#endif
    }
};

std::string read_from(const support::platform::File& file, std::uint64_t offset, std::size_t count) {
    std::string bytes(count, '\0');
    const auto got = support::platform::read_at(file, std::span<char>(bytes.data(), bytes.size()), offset);
    EXPECT_TRUE(got.has_value()) << got.error().message();
    bytes.resize(got.value_or(0));
    return bytes;
}

// What is written can be read back from any offset, and the file is gone
// from the temporary directory once closed (on POSIX it never had a name).
TEST(PlatformScratchFile, HoldsWhatIsWrittenAndLeavesNothing) {
    const test_support::TempDir dir;
    const TemporaryDirectory temporary(dir.path());
    auto file = support::platform::open_scratch_file();
    ASSERT_TRUE(file.has_value()) << file.error().message();
    const std::string bytes = std::string("hello,\0 scratch", 15) + std::string(100000, 'x');
    ASSERT_TRUE(support::platform::write_all(*file, bytes).has_value());
    ASSERT_TRUE(support::platform::write_all(*file, "end").has_value());
    EXPECT_EQ(read_from(*file, 0, 15), bytes.substr(0, 15));
    EXPECT_EQ(read_from(*file, 8, 7), "scratch");
    EXPECT_EQ(read_from(*file, bytes.size(), 10), "end");
    EXPECT_EQ(read_from(*file, bytes.size() + 3, 10), "");
#if !defined(_WIN32)
    EXPECT_EQ(test_support::entry_names(dir.path()), std::set<std::string>{});
#endif
    ASSERT_TRUE(file->close().has_value());
    EXPECT_EQ(test_support::entry_names(dir.path()), std::set<std::string>{});
}

}  // namespace
