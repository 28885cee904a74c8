#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <config/config.hpp>
#include <support/harness.hpp>

namespace {

config::EnvLookup env_of(std::map<std::string, std::string> values) {
    return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
        const auto found = values.find(std::string(name));
        if (found == values.end()) {
            return std::nullopt;
        }
        return found->second;
    };
}

// Each `config set` key against the field it changes and the line it writes.
TEST(ConfigKeys, EachSetKeyFillsItsFieldAndFileLine) {
    using config::Config;
    struct Case {
        std::string key;
        std::string value;
        std::string Config::*field;
        std::string file;
    };
    const std::vector<Case> cases = {
        {"url", "http://v.example.com", &Config::url, "url: http://v.example.com\ntoken: ''\n"},
        {"token", "v a l", nullptr, "url: ''\ntoken: v a l\n"},
        {"sprint", "v a l", &Config::default_sprint, "url: ''\ntoken: ''\ndefault_sprint: v a l\n"},
        {"board", "v a l", &Config::board_name, "url: ''\ntoken: ''\nboard_name: v a l\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Config record;
        ASSERT_TRUE(record.set_value(c.key, c.value).has_value());
        const std::string& field = c.field ? record.*c.field : record.token.expose();
        EXPECT_EQ(field, c.value);
        EXPECT_EQ(config::serialize_config(record).value(), c.file);
        // and the file reads back into the same field
        const auto back = config::parse_config(c.file);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(c.field ? (*back).*c.field : back->token.expose(), c.value);
    }
}

TEST(ConfigKeys, UnknownKeyIsRejectedAndChangesNothing) {
    config::Config record;
    record.url = "https://a.example.com";
    for (const std::string key : {"colour", "URL", "default_sprint", "board_name", ""}) {
        SCOPED_TRACE(key);
        const auto result = record.set_value(key, "x");
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message(),
                  "unknown config key: " + key + " (valid: url, token, sprint, board)");
    }
    EXPECT_EQ(config::serialize_config(record).value(), "url: https://a.example.com\ntoken: ''\n");
}

TEST(ConfigKeys, ValuesAreStoredUnchangedAndEmptyValuesEmptyTheField) {
    config::Config record;
    ASSERT_TRUE(record.set_value("token", "  t o k  ").has_value());
    ASSERT_TRUE(record.set_value("sprint", "Sprint 1").has_value());
    EXPECT_EQ(record.token.expose(), "  t o k  ");
    ASSERT_TRUE(record.set_value("sprint", "").has_value());
    EXPECT_EQ(config::serialize_config(record).value(), "url: ''\ntoken: '  t o k  '\n");
}

// A url is what a login would store: trimmed, without trailing slashes, and
// a URL a request can go to; anything else is refused with the login's
// message naming the key, and the record keeps its url.
TEST(ConfigKeys, UrlKeepsToTheRuleOfALogin) {
    struct Case {
        std::string value;
        std::vector<std::string> chain;  // one element on success: the url stored
    };
    const std::vector<Case> cases = {
        {"  HTTPS://yt.example.com/youtrack//  ", {"HTTPS://yt.example.com/youtrack"}},
        {"http://127.0.0.1:8080", {"http://127.0.0.1:8080"}},
        {"not a url at all", {"url `not a url at all` must start with https:// or http://"}},
        {"yt.example.com", {"url `yt.example.com` must start with https:// or http://"}},
        {"ftp://yt.example.com", {"url `ftp://yt.example.com` must start with https:// or http://"}},
        {" / ", {"url is empty"}},
        {"https://alice:s3cret@", {"empty host", "url `https://alice:***@` is not a valid URL"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        config::Config record;
        record.url = "https://before.example.com";
        const auto set = record.set_value("url", c.value);
        if (set) {
            EXPECT_EQ(std::vector<std::string>{record.url}, c.chain);
        } else {
            EXPECT_EQ(set.error().chain, c.chain);
            EXPECT_EQ(record.url, "https://before.example.com");
        }
    }
}

TEST(ConfigFile, ReadsPartialAndExtendedFiles) {
    const auto only_url = config::parse_config("url: https://a.example.com\n");
    ASSERT_TRUE(only_url.has_value());
    EXPECT_EQ(only_url->url, "https://a.example.com");
    EXPECT_TRUE(only_url->token.empty());
    EXPECT_EQ(only_url->default_sprint, "");
    EXPECT_EQ(only_url->board_name, "");

    // A fifth key is read past and gone once the record is written again.
    const auto extended = config::parse_config("url: u\ntimeout: 30\ntoken: 123\nboard_name: B\n");
    ASSERT_TRUE(extended.has_value());
    EXPECT_EQ(extended->token.expose(), "123");
    EXPECT_EQ(config::serialize_config(*extended).value(), "url: u\ntoken: '123'\nboard_name: B\n");

    const auto empty = config::parse_config("");
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(config::serialize_config(*empty).value(), "url: ''\ntoken: ''\n");
}

TEST(ConfigFile, WrongShapeNamesTheRecord) {
    const auto result = config::parse_config("- url\n");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "invalid type: sequence, expected struct Config at line 1 column 1");
}

TEST(ConfigMask, CountsCharactersNotBytes) {
    struct Case {
        std::string token;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"a", "..."},
        {"12345678", "..."},
        {"123456789", "1234...6789"},
        {"perm:abcdefghijklmnop", "perm...mnop"},
        // nine two-byte characters: cut between characters, never inside one
        {"äöüßéèêëï", "äöüß...èêëï"},
        // eight three-byte characters show nothing of the token
        {"日本語のテキスト", "..."},
        {"🔑🔑🔑🔑x🔒🔒🔒🔒", "🔑🔑🔑🔑...🔒🔒🔒🔒"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        EXPECT_EQ(config::mask_token(c.token), c.shown);
    }
}

TEST(ConfigHome, XdgThenHomeThenError) {
    struct Case {
        std::string name;
        std::map<std::string, std::string> env;
        std::optional<std::string> home;  // nullopt: the error
        bool profile_fallback = false;    // as on Windows
    };
    const std::vector<Case> cases = {
        {"XDG_CONFIG_HOME as it is", {{"XDG_CONFIG_HOME", "/x/conf"}, {"HOME", "/h"}}, "/x/conf"},
        {"relative XDG_CONFIG_HOME", {{"XDG_CONFIG_HOME", "rel"}}, "rel"},
        {"empty XDG_CONFIG_HOME falls back", {{"XDG_CONFIG_HOME", ""}, {"HOME", "/h"}}, "/h/.config"},
        {"HOME alone", {{"HOME", "/h"}}, "/h/.config"},
        {"empty HOME is the current directory", {{"HOME", ""}}, ".config"},
        {"neither", {}, std::nullopt},
        {"only an empty XDG_CONFIG_HOME", {{"XDG_CONFIG_HOME", ""}}, std::nullopt},
        {"USERPROFILE is no HOME here", {{"USERPROFILE", "/p"}}, std::nullopt},
        {"USERPROFILE for a missing HOME", {{"USERPROFILE", "/p"}}, "/p/.config", true},
        {"HOME before USERPROFILE", {{"HOME", "/h"}, {"USERPROFILE", "/p"}}, "/h/.config", true},
        {"an empty HOME is set", {{"HOME", ""}, {"USERPROFILE", "/p"}}, ".config", true},
        {"XDG_CONFIG_HOME before USERPROFILE",
         {{"XDG_CONFIG_HOME", "/x"}, {"USERPROFILE", "/p"}},
         "/x",
         true},
        {"neither with the fallback", {}, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto home = config::xdg_config_home(env_of(c.env), c.profile_fallback);
        if (c.home) {
            ASSERT_TRUE(home.has_value()) << home.error().message();
            // Compared as paths: Windows joins with its own separator.
            EXPECT_EQ(*home, std::filesystem::path(*c.home));
        } else {
            ASSERT_FALSE(home.has_value());
            EXPECT_EQ(home.error().chain, std::vector<std::string>{"HOME not set"});
        }
    }
}

TEST(ConfigSource, Labels) {
    EXPECT_EQ(config::ConfigSource{config::ConfigSource::Instance{"work"}}.label(), "instance 'work'");
    EXPECT_EQ(config::ConfigSource{config::ConfigSource::File{"dir/my config.yml"}}.label(),
              "dir/my config.yml");
}

class ConfigLoad : public ::testing::Test {
  protected:
    test_support::TempDir dir;

    std::string not_found(const std::filesystem::path& path) const {
        return "config file not found at " + path.string() + ", please run 'ov auth login --base-url <url>'";
    }
};

TEST_F(ConfigLoad, ReadFailuresCarryTheFileSystemCause) {
    const auto missing = dir / "missing.yml";
    const auto result = config::Config::load(missing);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().chain,
              (std::vector<std::string>{"No such file or directory", not_found(missing)}));

    const auto binary = dir / "binary.yml";
    test_support::write_file(binary, "url: \xff\xfe\n");
    const auto invalid = config::Config::load(binary);
    ASSERT_FALSE(invalid.has_value());
    // Only a missing file is "not found"; a file that is there names its reading.
    EXPECT_EQ(invalid.error().chain,
              (std::vector<std::string>{"stream did not contain valid UTF-8", "read " + binary.string()}));

    // Windows will not open a directory as a file at all.
    const auto directory = config::Config::load(dir.path());
    ASSERT_FALSE(directory.has_value());
    const std::string directory_cause = support::platform::k_windows ? "Permission denied" : "Is a directory";
    EXPECT_EQ(directory.error().chain,
              (std::vector<std::string>{directory_cause, "read " + dir.path().string()}));
}

TEST_F(ConfigLoad, FormatErrorsAreParseErrors) {
    const auto path = dir / "dup.yml";
    test_support::write_file(path, "url: a\nurl: b\n");
    for (const auto& result : {config::Config::load(path), config::Config::load_or_default(path)}) {
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().chain, (std::vector<std::string>{"duplicate field `url` at line 2 column 1",
                                                                  "parse " + path.string()}));
    }
}

TEST_F(ConfigLoad, LoadOrDefaultOnlyForgivesAMissingFile) {
    const auto missing = config::Config::load_or_default(dir / "nope" / "config.yml");
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(config::serialize_config(*missing).value(), "url: ''\ntoken: ''\n");

    const auto path = dir / "c.yml";
    test_support::write_file(path, "url: https://a.example.com\ntoken: tok\ndefault_sprint: S\n");
    const auto present = config::Config::load_or_default(path);
    ASSERT_TRUE(present.has_value());
    EXPECT_EQ(present->token.expose(), "tok");
    EXPECT_EQ(present->default_sprint, "S");
}

TEST_F(ConfigLoad, SaveReplacesTheWholeFile) {
    const auto path = dir / "nested" / "dirs" / "c.yml";
    test_support::write_file(path, "# my notes\nurl: old\ntoken: old\ntimeout: 5\n");
    config::Config record;
    record.url = "https://new.example.com";
    record.token.assign("new-token");
    ASSERT_TRUE(record.save(path).has_value());
    EXPECT_EQ(test_support::read_file(path), "url: https://new.example.com\ntoken: new-token\n");
}

}  // namespace
