// POSIX only: the store's files are checked for their file modes (the
// Windows platform tests check the owner-only ACL instead).

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <config/instances.hpp>
#include <support/harness.hpp>

namespace {

namespace fs = std::filesystem;
using config::instances::Instances;

std::vector<std::string> chain_of(const support::Status& status) {
    return status ? std::vector<std::string>{} : status.error().chain;
}

class Store : public ::testing::Test {
  protected:
    test_support::TempDir home;
    Instances store{home / "orvanta"};

    void touch(std::string_view name) const { test_support::write_file(store.dir / name, ""); }
    void pointer(std::string_view text) const {
        test_support::write_file(store.default_pointer_path(), std::string(text));
    }
};

TEST(InstanceNames, Rules) {
    struct Case {
        std::string name;
        std::string error;  // empty: valid
    };
    const std::vector<Case> cases = {
        {"w0rk-2", ""},
        {"a", ""},
        {"trailing-", ""},
        {"double--dash", ""},
        {"", "instance name cannot be empty"},
        {"Work", "instance name must start with a lowercase letter: 'Work'"},
        {"2work", "instance name must start with a lowercase letter: '2work'"},
        {"-work", "instance name must start with a lowercase letter: '-work'"},
        {"élan", "instance name must start with a lowercase letter: 'élan'"},
        {"work_2",
         "instance name contains invalid character '_': only lowercase letters, digits, and '-' allowed"},
        {"woRk",
         "instance name contains invalid character 'R': only lowercase letters, digits, and '-' allowed"},
        {"my work",
         "instance name contains invalid character ' ': only lowercase letters, digits, and '-' allowed"},
        {"büro",
         "instance name contains invalid character 'ü': only lowercase letters, digits, and '-' allowed"},
        {"key🔑",
         "instance name contains invalid character '🔑': only lowercase letters, digits, and '-' allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = config::instances::validate_instance_name(c.name);
        if (c.error.empty()) {
            EXPECT_TRUE(result.has_value()) << result.error().message();
        } else {
            EXPECT_EQ(chain_of(result), std::vector<std::string>{c.error});
        }
    }
}

TEST(InstanceNames, DerivedFromTheFirstLabelOfTheHost) {
    struct Case {
        std::string url;
        std::vector<std::string> chain;  // one element without error: the name
    };
    const std::string invalid_underscore =
        "instance name contains invalid character '_': only lowercase letters, digits, and '-' allowed";
    const std::vector<Case> cases = {
        {"https://Acme.youtrack.cloud", {"acme"}},
        {"https://ACME.EXAMPLE.COM/youtrack/", {"acme"}},
        {"https://user:secret@team-2.example.com:8443/path?q#f", {"team-2"}},
        {"http:/\\work.example.com", {"work"}},
        {"https://bücher.example.com", {"xn--bcher-kva"}},
        {"https://ex%41mple.example.com", {"example"}},
        {"foo://Opaque.Example/x", {"opaque"}},
        {"https://localhost:8080",
         {"cannot derive instance name from single-label host localhost; pass --instance <name>"}},
        {"https://.example.com",
         {"cannot derive instance name from single-label host .example.com; pass --instance <name>"}},
        {"http://127.0.0.1:8080",
         {"cannot derive instance name from IP address 127.0.0.1; pass --instance <name>"}},
        {"http://127.1", {"cannot derive instance name from IP address 127.0.0.1; pass --instance <name>"}},
        {"http://0x7f.0.0.1",
         {"cannot derive instance name from IP address 127.0.0.1; pass --instance <name>"}},
        {"http://[::1]/", {"cannot derive instance name from IP address [::1]; pass --instance <name>"}},
        {"mailto:someone@example.com", {"URL has no host: mailto:someone@example.com"}},
        {"file:///etc/hosts", {"URL has no host: file:///etc/hosts"}},
        {"youtrack.example.com", {"relative URL without a base", "parse URL youtrack.example.com"}},
        {"https://", {"empty host", "parse URL https://"}},
        {"https://my_team.example.com",
         {invalid_underscore, "subdomain my_team is not a valid instance name"}},
        // a web URL's host is lower-cased already; another scheme's is not
        {"https://My_Team.example.com",
         {invalid_underscore, "subdomain my_team is not a valid instance name"}},
        {"foo://My_Team.example", {invalid_underscore, "subdomain My_Team is not a valid instance name"}},
        {"https://9lives.example.com",
         {"instance name must start with a lowercase letter: '9lives'",
          "subdomain 9lives is not a valid instance name"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto name = config::instances::derive_instance_from_url(c.url);
        if (name) {
            EXPECT_EQ(std::vector<std::string>{*name}, c.chain);
        } else {
            EXPECT_EQ(name.error().chain, c.chain);
        }
    }
}

TEST_F(Store, PathsFollowTheNamingRule) {
    EXPECT_EQ(store.instance_path("work"), home / "orvanta" / "config-work.yml");
    EXPECT_EQ(store.instance_path("Not Valid"), home / "orvanta" / "config-Not Valid.yml");
    EXPECT_EQ(store.default_pointer_path(), home / "orvanta" / "config.yml");
}

TEST_F(Store, ListTakesInstanceFilesInByteOrder) {
    EXPECT_EQ(store.list().value(), std::vector<std::string>{});  // no directory yet
    for (const auto name : {"config-b.yml", "config-a.yml", "config-.yml", "config.yml", "config-c.yaml",
                            "notes.txt", "config-ba.yml", "config-a1.yml", "config-a-b.yml",
                            "config-My Notes.yml", "config-\xff.yml", ".config-t.yml.tmp-123456"}) {
        touch(name);
    }
    fs::create_directories(store.dir / "config-dir.yml");
    EXPECT_EQ(store.list().value(),
              (std::vector<std::string>{"My Notes", "a", "a-b", "a1", "b", "ba", "dir"}));
}

TEST_F(Store, ExistenceCountsAnyEntryButNoDanglingLink) {
    touch("config-file.yml");
    fs::create_directories(store.dir / "config-dir.yml");
    fs::create_symlink(store.dir / "missing", store.dir / "config-dangling.yml");
    EXPECT_TRUE(store.instance_exists("file"));
    EXPECT_TRUE(store.instance_exists("dir"));
    EXPECT_FALSE(store.instance_exists("dangling"));
    EXPECT_FALSE(store.instance_exists("absent"));
}

TEST_F(Store, DefaultPointerReading) {
    struct Case {
        std::string name;
        std::optional<std::string> text;  // nullopt: no file
        std::optional<std::string> pointer;
    };
    const std::vector<Case> cases = {
        {"no file", std::nullopt, std::nullopt},
        {"empty", "", std::nullopt},
        {"whitespace", " \n\t\n", std::nullopt},
        {"empty value", "default:\n", std::nullopt},
        {"blank value", "default: '   '\n", std::nullopt},
        {"only other keys", "other: x\n", std::nullopt},
        {"plain", "default: work\n", "work"},
        {"trimmed inside quotes", "default: '  work '\n", "work"},
        {"other keys skipped", "x: [1]\ndefault: home\ny: {a: b}\n", "home"},
        {"not validated", "default: Not Valid\n", "Not Valid"},
        {"a number is text", "default: 42\n", "42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(store.default_pointer_path());
        if (c.text) {
            pointer(*c.text);
        }
        const auto read = store.read_default_pointer();
        ASSERT_TRUE(read.has_value()) << read.error().message();
        EXPECT_EQ(*read, c.pointer);
    }
}

TEST_F(Store, DamagedDefaultPointer) {
    const std::string parse = "parse " + store.default_pointer_path().string();
    struct Case {
        std::string text;
        std::vector<std::string> chain;
    };
    const std::vector<Case> cases = {
        {"default: a\ndefault: b\n", {"duplicate field `default` at line 2 column 1", parse}},
        {"[work]\n", {"invalid type: sequence, expected struct DefaultPointer at line 1 column 1", parse}},
        {"default: [a]\n", {"invalid type: sequence, expected a string at line 1 column 10", parse}},
        {"default: \xff\n",
         {"stream did not contain valid UTF-8", "read " + store.default_pointer_path().string()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        pointer(c.text);
        const auto read = store.read_default_pointer();
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().chain, c.chain);
    }
}

TEST_F(Store, WritingThePointerQuotesWordsThatAreNotText) {
    struct Case {
        std::string name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"work", "default: work\n"}, {"true", "default: 'true'\n"}, {"null", "default: 'null'\n"},
        {"on", "default: 'on'\n"},   {"y", "default: 'y'\n"},       {"a-1", "default: a-1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(store.write_default_pointer(c.name).has_value());
        EXPECT_EQ(test_support::read_file(store.default_pointer_path()), c.text);
        EXPECT_EQ(store.read_default_pointer().value(), std::optional<std::string>(c.name));
        struct stat info {};
        ASSERT_EQ(::stat(store.default_pointer_path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777U, 0600U);
    }
}

TEST_F(Store, InvalidPointerNameWritesNothing) {
    EXPECT_EQ(chain_of(store.write_default_pointer("Work")),
              std::vector<std::string>{"instance name must start with a lowercase letter: 'Work'"});
    EXPECT_FALSE(fs::exists(store.dir));
}

TEST_F(Store, DeleteRemovesOnlyTheInstanceFile) {
    touch("config-work.yml");
    touch("config-home.yml");
    pointer("default: work\n");
    ASSERT_TRUE(store.delete_instance("work").has_value());
    EXPECT_EQ(store.list().value(), std::vector<std::string>{"home"});
    EXPECT_EQ(test_support::read_file(store.default_pointer_path()), "default: work\n");
}

TEST_F(Store, DeleteChecksTheNameBeforeTheFile) {
    touch("config-Bad.yml");
    pointer("default: x\n");
    EXPECT_EQ(chain_of(store.delete_instance("Bad")),
              std::vector<std::string>{"instance name must start with a lowercase letter: 'Bad'"});
    EXPECT_TRUE(store.instance_exists("Bad"));
    EXPECT_EQ(chain_of(store.delete_instance("gone")),
              std::vector<std::string>{"instance 'gone' does not exist"});
    EXPECT_EQ(test_support::read_file(store.default_pointer_path()), "default: x\n");
}

TEST_F(Store, ResolutionOrder) {
    struct Case {
        std::string name;
        std::optional<std::string> flag;
        std::optional<std::string> variable;
        std::optional<std::string> pointer_text;
        std::vector<std::string> chain;  // one element without error: the name
    };
    const std::string none = "no instance configured. Run `ov auth login --base-url <url>` to create one.";
    const std::vector<Case> cases = {
        {"flag first", "flag", "var", "default: ptr\n", {"flag"}},
        {"flag trimmed", "  work \t", std::nullopt, std::nullopt, {"work"}},
        {"blank flag gives the variable", "   ", "home", "default: ptr\n", {"home"}},
        {"variable trimmed", std::nullopt, " home ", std::nullopt, {"home"}},
        {"blank variable gives the pointer", std::nullopt, "  ", "default: ptr\n", {"ptr"}},
        {"variable that is not UTF-8 is ignored", std::nullopt, "h\xff", "default: ptr\n", {"ptr"}},
        {"pointer last", std::nullopt, std::nullopt, "default: ptr\n", {"ptr"}},
        {"nothing at all", std::nullopt, std::nullopt, std::nullopt, {none}},
        {"blank everything", " ", " ", "default: ' '\n", {none}},
        {"not validated", "Not Valid", std::nullopt, std::nullopt, {"Not Valid"}},
        {"damaged pointer fails even with a flag",
         "flag",
         std::nullopt,
         "default: [x]\n",
         {"invalid type: sequence, expected a string at line 1 column 10",
          "parse " + store.default_pointer_path().string()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(store.default_pointer_path());
        if (c.pointer_text) {
            pointer(*c.pointer_text);
        }
        const auto variable = c.variable;
        const config::EnvLookup env = [variable](std::string_view name) -> std::optional<std::string> {
            return name == "ORVANTA_INSTANCE" ? variable : std::nullopt;
        };
        const auto name = store.resolve(c.flag, env);
        if (name) {
            EXPECT_EQ(std::vector<std::string>{*name}, c.chain);
        } else {
            EXPECT_EQ(name.error().chain, c.chain);
        }
    }
}

// With instances but no default (its own was logged out), the resolution
// names them and the command that picks one, not a store without instances.
TEST_F(Store, ResolutionWithoutADefaultNamesTheInstances) {
    touch("config-work.yml");
    touch("config-home.yml");
    touch("notes.txt");
    pointer("  \n");
    const config::EnvLookup env = [](std::string_view) -> std::optional<std::string> { return std::nullopt; };
    const auto name = store.resolve(std::nullopt, env);
    ASSERT_FALSE(name.has_value());
    EXPECT_EQ(name.error().chain,
              std::vector<std::string>{"no default instance; the instances are 'home', 'work'. Run `ov auth "
                                       "use <name>` to make one of them the default."});
}

}  // namespace
