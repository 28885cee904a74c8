#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "store_home.hpp"

namespace {

class ConfigCommands : public ::testing::Test {
  protected:
    StoreHome store;

    void SetUp() override {
        store.add("work", "url: https://work.example.com\ntoken: abcd12345wxyz\ntimeout: 30\n");
        store.set_default("work");
    }
};

TEST_F(ConfigCommands, ShowMasksTheToken) {
    store.add("work",
              "url: https://work.example.com\ntoken: 123456789\nboard_name: Main\ndefault_sprint: S 1\n");
    const auto result = store.run({"config", "show"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out,
              "YouTrack URL: https://work.example.com\nAPI Token: 1234...6789\nDefault Board: Main\nDefault "
              "Sprint: S 1\n");
}

TEST_F(ConfigCommands, ShowWithOnlyAUrl) {
    store.add("work", "url: https://work.example.com\n");
    const auto result = store.run({"config", "show"});
    EXPECT_EQ(result.out,
              "YouTrack URL: https://work.example.com\nAPI Token: \nDefault Board: \nDefault Sprint: \n");
}

TEST_F(ConfigCommands, ViewPrintsTheFileFormTokenIncluded) {
    const auto result = store.run({"config", "view"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "url: https://work.example.com\ntoken: abcd12345wxyz\n");
}

TEST_F(ConfigCommands, SetWritesTheWholeFileOwnerOnly) {
    ASSERT_EQ(::chmod(store.instance("work").c_str(), 0644), 0);
    struct Step {
        std::vector<std::string> args;
        std::string file;
    };
    const std::vector<Step> steps = {
        {{"sprint", "Sprint 5"},
         "url: https://work.example.com\ntoken: abcd12345wxyz\ndefault_sprint: Sprint 5\n"},
        {{"board", "yes"},
         "url: https://work.example.com\ntoken: abcd12345wxyz\ndefault_sprint: Sprint 5\nboard_name: "
         "'yes'\n"},
        {{"token", "  new token  "},
         "url: https://work.example.com\ntoken: '  new token  '\ndefault_sprint: Sprint 5\nboard_name: "
         "'yes'\n"},
        {{"sprint", ""}, "url: https://work.example.com\ntoken: '  new token  '\nboard_name: 'yes'\n"},
        {{"url", ""}, "url: ''\ntoken: '  new token  '\nboard_name: 'yes'\n"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.args[0] + "=" + step.args[1]);
        const auto result = store.run({"config", "set", step.args[0], step.args[1]});
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.out, "Set " + step.args[0] + " in instance 'work'\n");
        EXPECT_EQ(test_support::read_file(store.instance("work")), step.file);
        // Windows keeps an owner-only ACL instead, which a unit test checks.
        if (!test_support::windows_run()) {
            EXPECT_EQ(mode_of(store.instance("work")), 0600U);
        }
    }
}

TEST_F(ConfigCommands, SetIgnoresDryRunAndQuiet) {
    const auto result = store.run({"--dry-run", "--quiet", "config", "set", "board", "B"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "Set board in instance 'work'\n");
    EXPECT_EQ(test_support::read_file(store.instance("work")),
              "url: https://work.example.com\ntoken: abcd12345wxyz\nboard_name: B\n");
}

TEST_F(ConfigCommands, SetWithAConfigFileWritesThatFile) {
    const auto file = store.home / "elsewhere" / "ov.yml";
    test_support::write_file(file, "url: https://file.example.com\ntoken: t\n");
    const auto result =
        store.run({"--config", file.string(), "--instance", "work", "config", "set", "url", "true"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "Set url in " + file.string() + "\n");
    EXPECT_EQ(test_support::read_file(file), "url: 'true'\ntoken: t\n");
    EXPECT_EQ(test_support::read_file(store.instance("work")),
              "url: https://work.example.com\ntoken: abcd12345wxyz\ntimeout: 30\n");
}

TEST_F(ConfigCommands, UnknownKeyLeavesTheFileUntouched) {
    ASSERT_EQ(::chmod(store.instance("work").c_str(), 0644), 0);
    const auto result = store.run({"config", "set", "colour", "blue"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Error: unknown config key: colour (valid: url, token, sprint, board)\n");
    EXPECT_EQ(test_support::read_file(store.instance("work")),
              "url: https://work.example.com\ntoken: abcd12345wxyz\ntimeout: 30\n");
    EXPECT_EQ(mode_of(store.instance("work")), 0644U);
}

TEST_F(ConfigCommands, SetDoesNotCreateAnInstance) {
    const auto result = store.run({"--instance", "fresh", "config", "set", "url", "https://x.example.com"});
    EXPECT_EQ(result.exit_code, 1);
    const std::string path = store.shown(store.instance("fresh"));
    EXPECT_EQ(result.err,
              "Error: load instance 'fresh' from " + path +
                  "\n\nCaused by:\n    0: config file not found at " + path +
                  ", please run 'ov auth login --base-url <url>'\n    1: No such file or directory\n");
    EXPECT_FALSE(std::filesystem::exists(store.instance("fresh")));
}

}  // namespace
