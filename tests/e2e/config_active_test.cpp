#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <support/skip.hpp>
#include <vector>

#include "store_home.hpp"

namespace {

// Which configuration `config show` finds, by its first line.
class ActiveConfig : public ::testing::Test {
  protected:
    StoreHome store;
    std::filesystem::path file;

    void SetUp() override {
        for (const std::string name : {"a", "b", "c", "d"}) {
            store.add(name);
        }
        store.set_default("d");
        file = store.home / "single.yml";
        test_support::write_file(file, "url: https://file.example.com\ntoken: t\n");
    }

    std::string url_line(const std::string& host) const {
        return "YouTrack URL: https://" + host + ".example.com";
    }
};

TEST_F(ActiveConfig, Precedence) {
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::map<std::string, std::optional<std::string>> env;
        std::string host;
    };
    const std::vector<Case> cases = {
        {"--config over --instance", {"--config", file.string(), "--instance", "a"}, {}, "file"},
        {"ORVANTA_CONFIG over ORVANTA_INSTANCE",
         {},
         {{"ORVANTA_CONFIG", file.string()}, {"ORVANTA_INSTANCE", "a"}},
         "file"},
        {"--instance over ORVANTA_INSTANCE", {"--instance", "b"}, {{"ORVANTA_INSTANCE", "c"}}, "b"},
        {"ORVANTA_INSTANCE over the pointer", {}, {{"ORVANTA_INSTANCE", "c"}}, "c"},
        {"the pointer last", {}, {}, "d"},
        {"blank --instance gives ORVANTA_INSTANCE", {"--instance", "   "}, {{"ORVANTA_INSTANCE", "c"}}, "c"},
        {"blank ORVANTA_INSTANCE gives the pointer", {}, {{"ORVANTA_INSTANCE", "  "}}, "d"},
        {"--instance trimmed", {"--instance", " b "}, {}, "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"config", "show"});
        const auto result = store.run(args, c.env);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.out.substr(0, result.out.find('\n')), url_line(c.host));
    }
}

TEST_F(ActiveConfig, BrokenPointerFailsEvenWithAnInstanceButNotWithAFile) {
    test_support::write_file(store.pointer(), "default: [d]\n");
    const auto with_instance = store.run({"--instance", "a", "config", "show"});
    EXPECT_EQ(with_instance.exit_code, 1);
    EXPECT_EQ(with_instance.out, "");
    EXPECT_EQ(with_instance.err,
              "Error: parse " + store.shown(store.pointer()) +
                  "\n\nCaused by:\n    invalid type: sequence, expected a string at line 1 column 10\n");

    const auto with_file = store.run({"--config", file.string(), "config", "show"});
    EXPECT_EQ(with_file.exit_code, 0) << with_file.err;
    EXPECT_EQ(with_file.out.substr(0, with_file.out.find('\n')), url_line("file"));
}

TEST_F(ActiveConfig, BrokenConfigFileReport) {
    test_support::write_file(file, "url: a\ntoken: t\nurl: b\n");
    const auto result = store.run({"--config", file.string(), "config", "view"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Error: parse " + file.string() +
                              "\n\nCaused by:\n    duplicate field `url` at line 3 column 1\n");
}

// A stray top-level comma, wherever the file is read from, is reported like
// any other damage instead of keeping `ov` reading forever.
TEST_F(ActiveConfig, StrayCommaIsASecondDocument) {
    const std::string json_style = "{\"url\": \"http://x\", \"token\": \"t\"},\n";
    struct Case {
        std::string name;
        std::filesystem::path damaged;
        std::string text;
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"--config file",
         file,
         ",\n",
         {"--config", file.string(), "list"},
         "Error: parse " + file.string() +
             "\n\nCaused by:\n    more than one YAML document at line 1 column 1\n"},
        {"default pointer",
         store.pointer(),
         json_style,
         {"auth", "list"},
         "Error: read default\n\nCaused by:\n    0: parse " + store.shown(store.pointer()) +
             "\n    1: more than one YAML document at line 1 column 34\n"},
        {"instance file",
         store.instance("d"),
         json_style,
         {"list"},
         "Error: load instance 'd' from " + store.shown(store.instance("d")) +
             "\n\nCaused by:\n    0: parse " + store.shown(store.instance("d")) +
             "\n    1: more than one YAML document at line 1 column 34\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = test_support::read_file(c.damaged);
        test_support::write_file(c.damaged, c.text);
        const auto result = store.run(c.args);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        test_support::write_file(c.damaged, before);
    }
}

// The writer decides the quoting of any length of value without recursing
// per character.
TEST_F(ActiveConfig, LongValueIsWrittenAndReadBack) {
    // Windows limits a command line to 32767 characters.
    const std::string digits(test_support::windows_run() ? 30000 : 40000, '1');
    const auto set = store.run({"--config", file.string(), "config", "set", "sprint", digits});
    EXPECT_EQ(set.exit_code, 0) << set.err;
    EXPECT_EQ(test_support::read_file(file),
              "url: https://file.example.com\ntoken: t\ndefault_sprint: '" + digits + "'\n");
    const auto show = store.run({"--config", file.string(), "config", "show"});
    EXPECT_EQ(show.exit_code, 0) << show.err;
    EXPECT_NE(show.out.find("Default Sprint: " + digits + "\n"), std::string::npos);
}

// Without a default (and neither --instance nor ORVANTA_INSTANCE) the
// message tells a store without instances from one whose default is gone.
TEST_F(ActiveConfig, NothingConfigured) {
    std::filesystem::remove(store.pointer());
    const auto named = store.run({"config", "show"});
    EXPECT_EQ(named.exit_code, 1);
    EXPECT_EQ(named.out, "");
    EXPECT_EQ(named.err,
              "Error: no default instance; the instances are 'a', 'b', 'c', 'd'. Run `ov auth use <name>` to "
              "make one of them the default.\n");

    std::filesystem::remove_all(store.dir());
    const auto none = store.run({"config", "show"});
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_EQ(none.err,
              "Error: no instance configured. Run `ov auth login --base-url <url>` to create one.\n");
}

TEST_F(ActiveConfig, ConfigurationHome) {
    // Without a usable XDG_CONFIG_HOME the store is under HOME/.config,
    // and an empty HOME means the current directory.
    const auto empty_xdg = store.run({"config", "show"}, {{"XDG_CONFIG_HOME", ""}});
    EXPECT_EQ(empty_xdg.out.substr(0, empty_xdg.out.find('\n')), url_line("d"));
    const auto empty_home = test_support::run_ov(
        {"config", "show"},
        {.env = {{"HOME", ""}, {"XDG_CONFIG_HOME", std::nullopt}}, .cwd = store.home.path()});
    EXPECT_EQ(empty_home.out.substr(0, empty_home.out.find('\n')), url_line("d")) << empty_home.err;

    const auto other = store.home / "xdg";
    test_support::write_file(other / "orvanta" / "config-x.yml", "url: https://x.example.com\n");
    const auto xdg = store.run({"--instance", "x", "config", "show"}, {{"XDG_CONFIG_HOME", other.string()}});
    EXPECT_EQ(xdg.out.substr(0, xdg.out.find('\n')), url_line("x")) << xdg.err;
}

// Paths from the command line and the environment are UTF-8 text, used and
// shown as typed (on Windows too, where they go through UTF-16).
TEST_F(ActiveConfig, PathsBeyondAsciiAreUsedAndShownAsTyped) {
    const auto dir = store.home / "Zoë 日本";
    const auto unicode_file = dir / "ov é.yml";
    test_support::write_file(unicode_file, "url: https://file.example.com\ntoken: t\n");
    const auto show = store.run({"--config", unicode_file.string(), "config", "show"});
    EXPECT_EQ(show.exit_code, 0) << show.err;
    EXPECT_EQ(show.out.substr(0, show.out.find('\n')), url_line("file"));

    const auto set = store.run({"--config", unicode_file.string(), "config", "set", "board", "B"});
    EXPECT_EQ(set.exit_code, 0) << set.err;
    EXPECT_EQ(set.out, "Set board in " + unicode_file.string() + "\n");
    EXPECT_EQ(test_support::read_file(unicode_file),
              "url: https://file.example.com\ntoken: t\nboard_name: B\n");

    test_support::write_file(unicode_file, ",\n");
    const auto damaged = store.run({"--config", unicode_file.string(), "config", "show"});
    EXPECT_EQ(damaged.err, "Error: parse " + unicode_file.string() +
                               "\n\nCaused by:\n    more than one YAML document at line 1 column 1\n");

    // A store under a configuration directory of that name.
    test_support::write_file(dir / "orvanta" / "config-x.yml", "url: https://x.example.com\n");
    const auto xdg = store.run({"--instance", "x", "config", "show"}, {{"XDG_CONFIG_HOME", dir.string()}});
    EXPECT_EQ(xdg.out.substr(0, xdg.out.find('\n')), url_line("x")) << xdg.err;
}

TEST_F(ActiveConfig, HomeNotSet) {
    OV_LINUX_RUN_ONLY(
        "Wine always sets USERPROFILE, which the Windows build takes for a missing HOME (unit tests cover "
        "both rules)");
    const std::map<std::string, std::optional<std::string>> no_home = {{"HOME", std::nullopt},
                                                                       {"XDG_CONFIG_HOME", std::nullopt}};
    for (const std::vector<std::string>& args : {std::vector<std::string>{"config", "show"},
                                                 {"auth", "list"},
                                                 {"auth", "use", "a"},
                                                 {"auth", "logout", "a"}}) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const auto result = store.run(args, no_home);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.err, "Error: HOME not set\n");
    }
    // A --config file needs no home.
    const auto with_file = store.run({"--config", file.string(), "config", "show"}, no_home);
    EXPECT_EQ(with_file.exit_code, 0) << with_file.err;
}

}  // namespace
