// The Windows facilities of the platform layer, run under Wine.
#include <windows.h>
// After windows.h:
#include <aclapi.h>
#include <sddl.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <support/args/parse.hpp>
#include <support/fs.hpp>
#include <support/harness.hpp>
#include <support/platform/command_line.hpp>
#include <support/platform/console.hpp>
#include <support/platform/env.hpp>
#include <support/platform/file.hpp>
#include <support/platform/process.hpp>
#include <support/platform/replacement_file.hpp>
#include <support/platform/terminal.hpp>
#include <support/platform/wide_windows.hpp>
#include <support/unicode.hpp>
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

// UTF-16 code units, so that a lone surrogate cannot merge with its neighbours.
std::wstring units(std::initializer_list<unsigned> codes) {
    std::wstring text;
    for (const unsigned code : codes) {
        text += static_cast<wchar_t>(code);
    }
    return text;
}

// Windows text may hold unpaired surrogates, which no UTF-8 can. They come out
// as bytes that are not UTF-8, as such a name is on other systems, and go back
// to the same UTF-16.
TEST(WindowsText, UnpairedSurrogatesAreInvalidUtf8AndComeBackWhole) {
    struct Case {
        std::string name;
        std::wstring wide;
        std::string utf8;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"paired", units({'a', 0xD83D, 0xDE00, 0xE9}), "a\xF0\x9F\x98\x80\xC3\xA9", true},
        {"neighbours of the surrogates", units({0xD7FF, 0xE000}), "\xED\x9F\xBF\xEE\x80\x80", true},
        {"lone high", units({'a', 0xD800, 'b'}),
         "a\xED\xA0\x80"
         "b",
         false},
        {"lone low", units({0xDFFF}), "\xED\xBF\xBF", false},
        {"high at the end", units({'x', 0xDBFF}), "x\xED\xAF\xBF", false},
        {"reversed pair", units({0xDC00, 0xD800}), "\xED\xB0\x80\xED\xA0\x80", false},
        {"high before a paired one", units({0xD800, 0xD83D, 0xDE00}), "\xED\xA0\x80\xF0\x9F\x98\x80", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::narrow(c.wide), c.utf8);
        EXPECT_EQ(support::unicode::is_valid_utf8(c.utf8), c.valid);
        EXPECT_EQ(platform::widen(c.utf8), c.wide);
    }
    // Other bytes that are not UTF-8 still become U+FFFD.
    EXPECT_EQ(platform::widen("a\xFF"
                              "b"),
              units({'a', 0xFFFD, 'b'}));
}

// What the parser does with the command line and the environment of a
// Windows process that hold a lone surrogate: invalid text for a text
// argument, the very name it was given for a path (not one with U+FFFD in
// it), as for bytes that are not UTF-8 elsewhere. Wine cannot create such a
// file on its Unix file system, so only the name is compared.
TEST(WindowsText, UnpairedSurrogateIsInvalidTextAndAPathToItsOwnFile) {
    namespace cli = support::args;
    const cli::Command root{
        .name = "prog",
        .args = {{.id = "name", .long_name = "name", .kind = cli::ValueKind::text, .env = "OV_TEST_NAME"},
                 {.id = "file", .long_name = "file", .kind = cli::ValueKind::path, .env = "OV_TEST_FILE"}}};
    const std::wstring odd_path = L"C:\\notes\\" + units({'n', 0xD800, '.', 't', 'x', 't'});

    const auto parsed_file =
        [&](const std::vector<std::string>& args) -> std::optional<std::filesystem::path> {
        auto outcome = cli::parse(root, args, support::process_env);
        if (const auto* exit = std::get_if<cli::ParseExit>(&outcome)) {
            ADD_FAILURE() << exit->err;
            return std::nullopt;
        }
        return cli::get_optional_path(std::get<cli::Matches>(outcome).levels[0], "file");
    };
    const std::string k_invalid = "error: invalid UTF-8 was detected in one or more arguments\n";

    // The command line, split and converted as the program's entry does it.
    const std::wstring line = L"prog --file \"" + odd_path + L"\" --name " + units({'a', 0xDC00});
    int count = 0;
    wchar_t** split = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(split, nullptr);
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) {
        args.push_back(platform::narrow(split[i]));
    }
    LocalFree(split);
    ASSERT_EQ(args.size(), 5U);
    auto with_name = cli::parse(root, args, support::process_env);
    ASSERT_TRUE(std::holds_alternative<cli::ParseExit>(with_name));
    EXPECT_EQ(std::get<cli::ParseExit>(with_name).status, 2);
    EXPECT_TRUE(std::get<cli::ParseExit>(with_name).err.starts_with(k_invalid))
        << std::get<cli::ParseExit>(with_name).err;
    args.resize(3);
    const auto from_line = parsed_file(args);
    ASSERT_TRUE(from_line.has_value());
    EXPECT_EQ(from_line->native(), odd_path);
    EXPECT_EQ(support::fs::utf8_of(*from_line), args[2]);

    // The environment.
    ASSERT_TRUE(SetEnvironmentVariableW(L"OV_TEST_FILE", odd_path.c_str()));
    const auto from_env = parsed_file({"prog"});
    ASSERT_TRUE(from_env.has_value());
    EXPECT_EQ(from_env->native(), odd_path);
    ASSERT_TRUE(SetEnvironmentVariableW(L"OV_TEST_NAME", units({'b', 0xD800}).c_str()));
    auto env_name = cli::parse(root, std::vector<std::string>{"prog"}, support::process_env);
    ASSERT_TRUE(std::holds_alternative<cli::ParseExit>(env_name));
    EXPECT_TRUE(std::get<cli::ParseExit>(env_name).err.starts_with(k_invalid))
        << std::get<cli::ParseExit>(env_name).err;
    SetEnvironmentVariableW(L"OV_TEST_FILE", nullptr);
    SetEnvironmentVariableW(L"OV_TEST_NAME", nullptr);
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
    OV_TRY_ASSIGN(auto file,
                  support::platform::ReplacementFile::create(path, support::platform::Access::owner_only));
    OV_TRY(file.write(bytes));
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
    {
        const auto file = platform::open_for_reading(path);
        ASSERT_TRUE(file.has_value());
        char buffer[16] = {};
        EXPECT_EQ(platform::read_some(*file, buffer), 5U);
        EXPECT_EQ(std::string(buffer, 5), "a\r\nb\n");
    }
    EXPECT_TRUE(platform::remove_file(path).has_value());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(platform::remove_file(path).has_value());
}

TEST(WindowsSpawn, StartsWithoutWaitingOrFailsWithTheSystemsText) {
    EXPECT_TRUE(support::platform::spawn_detached({"cmd", "/C", "exit", "0"}).has_value());
    const auto missing = support::platform::spawn_detached({"ov-no-such-program", "x"});
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().chain, (std::vector<std::string>{platform::error_text(ERROR_FILE_NOT_FOUND),
                                                               "start ov-no-such-program"}));
    EXPECT_FALSE(support::platform::spawn_detached({}).has_value());
}

// The test runs with no console (Wine started without one, as a service or
// a program whose output is piped would be).
TEST(WindowsConsole, NoConsoleIsAClearFailure) {
    if (GetConsoleWindow() != nullptr) {
        GTEST_SKIP() << "a console is attached";
    }
    const auto line = support::platform::read_hidden_line("API token: ");
    ASSERT_FALSE(line.has_value());
    EXPECT_TRUE(line.error().message().starts_with("no console to read from: cannot open CONIN$: "))
        << line.error().message();
    EXPECT_FALSE(support::platform::stdout_width().has_value());
    EXPECT_FALSE(support::platform::stdout_is_terminal());
}

}  // namespace
