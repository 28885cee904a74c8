#include <gtest/gtest.h>

#include <commands/auth/login_me.hpp>
#include <string>
#include <support/json/record.hpp>
#include <vector>

using commands::auth::login::Me;

TEST(LoginMe, ReadsTheTokenCheckReply) {
    struct Case {
        const char* name;
        const char* body;
        std::string expected;  // "login|fullName", "login|-" when absent, or the error
    };
    const std::vector<Case> cases = {
        {"both keys", R"({"login":"bob","fullName":"Bob B","$type":"Me"})", "bob|Bob B"},
        {"null full name is absent", R"({"fullName":null,"login":"bob"})", "bob|-"},
        {"missing full name is absent", R"({"login":"bob"})", "bob|-"},
        {"empty full name is kept", R"({"login":"bob","fullName":""})", "bob|"},
        {"missing login", R"({"fullName":"Bob"})", "missing field `login` at line 1 column 18"},
        {"null login", R"({"login":null})", "invalid type: null, expected a string at line 1 column 13"},
        {"login twice", R"({"login":"a","login":"a"})", "duplicate field `login` at line 1 column 20"},
        {"reply of the wrong kind", R"("bob")",
         "invalid type: string \"bob\", expected struct Me at line 1 column 5"},
        {"an HTML page", "<html>", "expected value at line 1 column 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto me = support::json::parse<Me>(c.body);
        if (!me) {
            EXPECT_EQ(me.error().to_string(), c.expected);
            continue;
        }
        EXPECT_EQ(me->login + "|" + me->fullName.value_or("-"), c.expected);
    }
}
