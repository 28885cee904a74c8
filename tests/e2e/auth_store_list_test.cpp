#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store_home.hpp"

namespace {

TEST(AuthList, EmptyStore) {
    StoreHome store;
    const auto text = store.run({"auth", "list"});
    EXPECT_EQ(text.exit_code, 0) << text.err;
    EXPECT_EQ(text.out, "No instances. Run `ov auth login --base-url <url>`.\n");
    const auto json = store.run({"auth", "list", "--json"});
    EXPECT_EQ(json.exit_code, 0) << json.err;
    EXPECT_EQ(json.out, "[]\n");
}

class AuthListStore : public ::testing::Test {
  protected:
    StoreHome store;

    void SetUp() override {
        for (const std::string name : {"c", "a", "b"}) {
            store.add(name);
        }
        // Neither of these names an instance.
        test_support::write_file(store.dir() / "config-.yml", "");
        test_support::write_file(store.dir() / "notes.txt", "");
        store.set_default("b");
    }
};

TEST_F(AuthListStore, TableMarksTheDefault) {
    const auto result = store.run({"auth", "list"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out,
              "+---------+------+\n"
              "| DEFAULT | NAME |\n"
              "+================+\n"
              "|         | a    |\n"
              "|---------+------|\n"
              "| *       | b    |\n"
              "|---------+------|\n"
              "|         | c    |\n"
              "+---------+------+\n");
}

TEST_F(AuthListStore, Json) {
    const auto result = store.run({"auth", "list", "--json"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out,
              "[\n"
              "  {\n    \"name\": \"a\",\n    \"default\": false\n  },\n"
              "  {\n    \"name\": \"b\",\n    \"default\": true\n  },\n"
              "  {\n    \"name\": \"c\",\n    \"default\": false\n  }\n"
              "]\n");
}

TEST_F(AuthListStore, PointerToAMissingInstanceMarksNothing) {
    store.set_default("zz");
    const auto result = store.run({"auth", "list", "--json"});
    EXPECT_EQ(result.out.find("true"), std::string::npos) << result.out;
}

TEST_F(AuthListStore, IgnoresConfigAndInstance) {
    const auto plain = store.run({"auth", "list"});
    const auto with_flags =
        store.run({"--config", (store.home / "nowhere.yml").string(), "--instance", "zz", "auth", "list"},
                  {{"ORVANTA_INSTANCE", "a"}});
    EXPECT_EQ(with_flags.exit_code, 0) << with_flags.err;
    EXPECT_EQ(with_flags.out, plain.out);
}

TEST_F(AuthListStore, DamagedPointer) {
    test_support::write_file(store.pointer(), "default: b\ndefault: c\n");
    const auto result = store.run({"auth", "list"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Error: read default\n\nCaused by:\n    0: parse " + store.shown(store.pointer()) +
                              "\n    1: duplicate field `default` at line 2 column 1\n");
}

}  // namespace
