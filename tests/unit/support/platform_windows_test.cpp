// The Windows facilities of the platform layer, run under Wine.
#include <windows.h>
// After windows.h:
#include <aclapi.h>
#include <sddl.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <support/console.hpp>
#include <support/fs.hpp>
#include <support/harness.hpp>
#include <support/platform/command_line.hpp>
#include <support/platform/env.hpp>
#include <support/platform/file_io.hpp>
#include <support/platform/replacement_file.hpp>
#include <support/platform/wide_windows.hpp>
#include <support/process.hpp>
#include <support/terminal.hpp>
#include <vector>

namespace {

namespace platform = support::platform;

TEST(WindowsEnv, ReadsVariablesAsUtf8) {
    struct Case {
        std::string name;
        std::string value;
    };
    const std::vector<Case> cases = {
        {"OV_TEST_ASCII", "plain"},
        {"OV_TEST_UNICODE", "Zoë 日本 🔑"},
        {"OV_TEST_EMPTY", ""},
        {"OV_TEST_LONG", std::string(5000, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(
            SetEnvironmentVariableW(platform::widen(c.name).c_str(), platform::widen(c.value).c_str()));
        EXPECT_EQ(platform::env_var(c.name), c.value);
        SetEnvironmentVariableW(platform::widen(c.name).c_str(), nullptr);
        EXPECT_FALSE(platform::env_var(c.name).has_value());
    }
}

TEST(WindowsCommandLine, QuotedArgumentsComeBackWhole) {
    const std::vector<std::vector<std::string>> cases = {
        {"prog", "a b", "", R"(say "hi")", R"(C:\my dir\)", R"(a\\"b)", "\t", "日本"},
        {"cmd", "/C", "start", "", "https://x.test/issue/A%26B"},
    };
    for (const auto& argv : cases) {
        const std::string line = platform::quote_command_line(argv);
        SCOPED_TRACE(line);
        int count = 0;
        wchar_t** parsed = CommandLineToArgvW(platform::widen(line).c_str(), &count);
        ASSERT_NE(parsed, nullptr);
        std::vector<std::string> back;
        for (int i = 0; i < count; ++i) {
            back.push_back(platform::narrow(parsed[i]));
        }
        LocalFree(parsed);
        EXPECT_EQ(back, argv);
    }
}

// The DACL of `path`: whether it is protected from inheritance, and the
// SIDs its allowing entries name.
struct Acl {
    bool protected_from_inheritance = false;
    std::vector<std::string> allowed;
    bool denies = false;
};

Acl acl_of(const std::filesystem::path& path) {
    Acl result;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
        ADD_FAILURE() << "cannot read the security of " << path;
        return result;
    }
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    result.protected_from_inheritance = (control & SE_DACL_PROTECTED) != 0;
    for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        GetAce(dacl, i, reinterpret_cast<void**>(&header));
        if (header->AceType == ACCESS_ALLOWED_ACE_TYPE) {
            auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
            wchar_t* sid = nullptr;
            ConvertSidToStringSidW(reinterpret_cast<PSID>(&ace->SidStart), &sid);
            result.allowed.push_back(platform::narrow(sid));
            LocalFree(sid);
        } else {
            result.denies = true;
        }
    }
    LocalFree(descriptor);
    return result;
}

std::string current_user_sid() {
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    CloseHandle(token);
    wchar_t* sid = nullptr;
    ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid);
    std::string text = platform::narrow(sid);
    LocalFree(sid);
    return text;
}

support::Status replace_owner_only(const std::filesystem::path& path, std::string_view bytes) {
    OV_TRY_ASSIGN(auto file, support::platform::ReplacementFile::create(path, 0600));
    if (const std::error_code failed = file.write(bytes)) {
        return std::unexpected(support::fs::error_from(failed));
    }
    return file.commit();
}

// Wine keeps no DACL of its own: it turns the one given into Unix mode bits
// and shows the file's access from those, with SYSTEM always allowed.
bool under_wine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

constexpr const char* k_system_sid = "S-1-5-18";

TEST(WindowsOwnerOnlyFile, APlainFileIsOpenToOthers) {
    // What the check below tells apart: a file written the ordinary way.
    test_support::TempDir dir;
    test_support::write_file(dir / "plain.yml", "x");
    const Acl acl = acl_of(dir / "plain.yml");
    std::vector<std::string> others;
    for (const std::string& sid : acl.allowed) {
        if (sid != current_user_sid() && sid != k_system_sid) {
            others.push_back(sid);
        }
    }
    EXPECT_FALSE(others.empty());
}

TEST(WindowsOwnerOnlyFile, ReplacesWholeAndGrantsTheUserAlone) {
    test_support::TempDir dir;
    const auto path = dir / "config-work.yml";
    const std::vector<std::string> owner_only =
        under_wine() ? std::vector<std::string>{k_system_sid, current_user_sid()}
                     : std::vector<std::string>{current_user_sid()};
    // A new file, then a longer and a shorter replacement, line ends kept.
    for (const std::string& bytes :
         {std::string("url: a\n"), std::string("url: b\r\ntoken: t\n"), std::string("x")}) {
        SCOPED_TRACE(bytes);
        ASSERT_TRUE(replace_owner_only(path, bytes).has_value());
        EXPECT_EQ(test_support::read_file(path), bytes);
        const Acl acl = acl_of(path);
        if (!under_wine()) {
            EXPECT_TRUE(acl.protected_from_inheritance);
        }
        EXPECT_FALSE(acl.denies);
        EXPECT_EQ(acl.allowed, owner_only);
    }
    // No temporary file is left beside it.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"config-work.yml"});
}

TEST(WindowsOwnerOnlyFile, MissingDirectoryFailsWithTheSystemsText) {
    test_support::TempDir dir;
    const auto failed = replace_owner_only(dir / "missing" / "config.yml", "x");
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().chain, std::vector<std::string>{platform::error_text(ERROR_PATH_NOT_FOUND)});
}

std::vector<std::string> names_in(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// A device name is the device in every directory: written as it is, where a
// new file renamed over it could only fail.
TEST(WindowsReplacementFile, DeviceNamesAreWrittenInPlace) {
    test_support::TempDir dir;
    for (const std::filesystem::path& path : {std::filesystem::path("NUL"), dir / "nul", dir / "Nul.txt"}) {
        SCOPED_TRACE(path.string());
        const auto written = replace_owner_only(path, "into nothing");
        EXPECT_TRUE(written.has_value()) << written.error().message();
    }
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});
}

// A read-only file is refused as a plain write would be, not replaced.
TEST(WindowsReplacementFile, ReadOnlyFileIsRefused) {
    test_support::TempDir dir;
    const auto path = dir / "read-only.yml";
    test_support::write_file(path, "keep me");
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    const auto refused = replace_owner_only(path, "new");
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().chain, std::vector<std::string>{platform::error_text(ERROR_ACCESS_DENIED)});
    EXPECT_EQ(test_support::read_file(path), "keep me");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"read-only.yml"});
}

TEST(WindowsFiles, ReadAndRemoveByUnicodePath) {
    test_support::TempDir dir;
    const auto path = dir / std::filesystem::path(u8"čaj 日本.txt");
    test_support::write_file(path, "a\r\nb\n");
    const int fd = platform::open_read_only(path);
    ASSERT_GE(fd, 0);
    char buffer[16] = {};
    EXPECT_EQ(::_read(fd, buffer, sizeof buffer), 5);
    ::_close(fd);
    EXPECT_EQ(std::string(buffer, 5), "a\r\nb\n");
    EXPECT_EQ(platform::remove_file(path), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(platform::remove_file(path), -1);
}

TEST(WindowsSpawn, StartsWithoutWaitingOrFailsWithTheSystemsText) {
    EXPECT_TRUE(support::process::spawn_detached({"cmd", "/C", "exit", "0"}).has_value());
    const auto missing = support::process::spawn_detached({"ov-no-such-program", "x"});
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().chain, std::vector<std::string>{platform::error_text(ERROR_FILE_NOT_FOUND)});
    EXPECT_FALSE(support::process::spawn_detached({}).has_value());
}

// The test runs with no console (Wine started without one, as a service or
// a program whose output is piped would be).
TEST(WindowsConsole, NoConsoleIsAClearFailure) {
    if (GetConsoleWindow() != nullptr) {
        GTEST_SKIP() << "a console is attached";
    }
    const auto line = support::console::read_hidden_line("API token: ");
    ASSERT_FALSE(line.has_value());
    EXPECT_TRUE(line.error().message().starts_with("no console to read from: cannot open CONIN$: "))
        << line.error().message();
    EXPECT_FALSE(support::terminal::stdout_width().has_value());
    EXPECT_FALSE(support::terminal::stdout_is_terminal());
}

}  // namespace
