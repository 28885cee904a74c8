#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tracker_session.hpp"

namespace {

// A full name that writes to the clipboard (OSC 52) and holds a C1 CSI and DEL.
const std::string k_hostile_name =
    "\x1b]52;c;cHduZWQ=\x07 \xc2\x9b"
    "2J\x7f";
const std::string k_hostile_name_shown = "\\x1b]52;c;cHduZWQ=\\x07 \\u009b2J\\x7f";
// A summary that retitles the window, clears the screen and overwrites its line.
const std::string k_hostile_summary = "\x1b]0;pwned\x07\x1b[2J\rFixed";
const std::string k_hostile_summary_shown = "\\x1b]0;pwned\\x07\\x1b[2J\\x0dFixed";

fake::Json hostile_seed() {
    fake::Json seed = fake::minimal_seed();
    seed["users"][0]["fullName"] = k_hostile_name;
    seed["issues"] = fake::Json::array();
    seed["issues"].push_back({{"idReadable", "GEN-1"},
                              {"summary", k_hostile_summary},
                              {"fields", {{"State", "Open"}, {"Assignee", std::string(fake::k_login)}}}});
    return seed;
}

const std::string k_me = "GET /api/users/me?fields=id,login,fullName,email,banned";

// Text of the tracker's that would steer the terminal is shown escaped on
// every human path, and JSON keeps the value it always had, every control
// character written as an escape.
TEST(SafeForm, TrackerTextIsShownEscapedAndJsonIsUnchanged) {
    TrackerSession session(hostile_seed());
    expect_change(session,
                  {"plain line", {"user", "me"}, 0, "alice (" + k_hostile_name_shown + ")\n", "", {k_me}});
    // C0, DEL and C1 alike: none reaches the terminal raw.
    const auto json = session.run({"user", "me", "--json"});
    ASSERT_EQ(json.exit_code, 0) << json.err;
    EXPECT_NE(json.out.find(R"("fullName": "\u001b]52;c;cHduZWQ=\u0007 \u009b2J\u007f",)"
                            "\n"),
              std::string::npos)
        << json.out;
    EXPECT_EQ(fake::Json::parse(json.out).at("fullName"), k_hostile_name);
    for (const char* raw : {"\x7f", "\xc2\x9b"}) {
        EXPECT_EQ(json.out.find(raw), std::string::npos) << json.out;
    }

    const auto search = session.run({"search", "Fixed"});
    ASSERT_EQ(search.exit_code, 0) << search.err;
    EXPECT_EQ(search.out, "GEN-1\t" + k_hostile_summary_shown + "\n");

    const auto list = session.run({"list"});
    ASSERT_EQ(list.exit_code, 0) << list.err;
    EXPECT_NE(list.out.find("| " + k_hostile_summary_shown + " |"), std::string::npos) << list.out;
    for (const std::string& out : {search.out, list.out}) {
        EXPECT_EQ(out.find('\x1b'), std::string::npos);
        EXPECT_EQ(out.find('\r'), std::string::npos);
    }
    const auto list_json = session.run({"list", "--json"});
    ASSERT_EQ(list_json.exit_code, 0) << list_json.err;
    EXPECT_NE(list_json.out.find("\"summary\": \"\\u001b]0;pwned\\u0007\\u001b[2J\\rFixed\""),
              std::string::npos)
        << list_json.out;
}

TEST(SafeForm, ErrorBodiesAreShownEscapedAndCut) {
    TrackerSession session(fake::minimal_seed());
    const std::string base = session.tracker.base_url();
    const std::string me_url = base + "/api/users/me?fields=id,login,fullName,email,banned";

    session.tracker.script("GET", "/api/users/me", {fake::respond(404, "\x1b[2J\rgone \xc2\x9b")});
    expect_change(session, {"escaped body",
                            {"user", "me"},
                            1,
                            "",
                            "Error: fetch /users/me\n\nCaused by:\n    HTTP 404 from " + me_url +
                                ": \\x1b[2J\\x0dgone \\u009b\n",
                            {k_me}});

    // Every one of three attempts reads a long body; the report shows its start.
    const std::string busy(5000, 'b');
    session.tracker.script(
        "GET", "/api/users/me",
        {fake::respond(500, busy), fake::respond(500, busy), fake::respond(500, "\x1b" + busy)});
    expect_change(session, {"a 500 body through the retries",
                            {"user", "me"},
                            1,
                            "",
                            "Error: fetch /users/me\n\nCaused by:\n    HTTP 500 from " + me_url + ": \\x1b" +
                                std::string(4095, 'b') + "\u2026 (5001 bytes)\n",
                            {k_me, k_me, k_me}});

    // An error body longer than a success body may be, announced or not, is
    // read only as far as it is shown, and shown by its start with its length
    // when it announced one. The test build's lower limit stands in for 64 MiB.
    std::string shown;
    for (int i = 0; i < 2048; ++i) {
        shown += "ab";
    }
    for (const auto& [answer, length] :
         {std::pair{fake::generated(404, 100000, "ab"), "100000 bytes"},
          std::pair{fake::generated_chunked(404, 100000, "ab"), "more than 4096 bytes"}}) {
        SCOPED_TRACE(answer.kind == fake::Canned::Kind::generated ? "announced" : "chunked");
        session.tracker.script("GET", "/api/admin/projects", {answer});
        const auto result = session.run({"project", "list"}, {.env = {{"OV_TEST_MAX_BODY_BYTES", "65536"}}});
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.starts_with("Error: list projects\n\nCaused by:\n    HTTP 404 from " + base +
                                           "/api/admin/projects?"))
            << result.err.substr(0, 300);
        EXPECT_TRUE(result.err.ends_with(": " + shown + "\u2026 (" + length + ")\n")) << result.err.size();
    }
}

TEST(SafeForm, AnswerBeyondTheLimitIsRefused) {
    TrackerSession session(fake::minimal_seed());
    const std::string me_url =
        session.tracker.base_url() + "/api/users/me?fields=id,login,fullName,email,banned";
    const auto refused = [&](const std::string& detail) {
        return "Error: fetch /users/me\n\nCaused by:\n    0: transport error to " + me_url +
               ": response body too large\n    1: response body too large\n    2: " + detail + "\n";
    };
    // Refused on its Content-Length, before any of the body is read.
    session.tracker.script("GET", "/api/users/me", {fake::generated(200, (64u << 20) + 1, "{\"login\":1}")});
    expect_change(session, {"announced one byte over, not retried",
                            {"user", "me"},
                            1,
                            "",
                            refused("the answer announces 67108865 bytes, more than the 67108864 allowed"),
                            {k_me}});
    // The test build's lower limit stands in for 64 MiB. The body announced
    // (8016 bytes) never arrives whole: only its announcement is read.
    const std::map<std::string, std::optional<std::string>> lower = {{"OV_TEST_MAX_BODY_BYTES", "4096"}};
    session.tracker.script("GET", "/api/users/me", {fake::truncated(200, std::string(4000, ' '))});
    expect_change(session,
                  {"announced over, read no further",
                   {"user", "me"},
                   1,
                   "",
                   refused("the answer announces 8016 bytes, more than the 4096 allowed"),
                   {k_me}},
                  lower);
    // Without a length, as it arrives.
    session.tracker.script("GET", "/api/users/me", {fake::generated_chunked(200, 4097, "{\"login\":1}")});
    expect_change(session,
                  {"chunked one byte over, not retried",
                   {"user", "me"},
                   1,
                   "",
                   refused("the body is longer than 4096 bytes"),
                   {k_me}},
                  lower);
    session.tracker.script("GET", "/api/users/me", {fake::generated_chunked(200, 4096, " ")});
    const auto at_the_limit = session.run({"user", "me"}, {.env = lower});
    EXPECT_EQ(at_the_limit.exit_code, 1);
    EXPECT_TRUE(at_the_limit.err.find("decode response from " + me_url) != std::string::npos)
        << at_the_limit.err;
}

TEST(SafeForm, TokenThatWouldInjectHeadersIsNeverSent) {
    TrackerSession session(fake::minimal_seed());
    const std::string refused =
        "Error: token contains a control character; it cannot be sent in a request header\n";
    // The configuration file spells the control characters as YAML escapes.
    for (const std::string token : {"t\\r\\nX-Injected: yes", "t\\x01", "t\\x7f"}) {
        session.configure({.token = token});
        for (const std::vector<std::string>& args :
             std::vector<std::vector<std::string>>{{"user", "me"}, {"list"}, {"auth", "verify"}}) {
            expect_change(session, {token.c_str(), args, 1, "", refused, {}});
        }
    }
}

TEST(SafeForm, PasswordInTheBaseUrlIsHidden) {
    TrackerSession session(fake::minimal_seed());
    const std::string address = session.tracker.base_url().substr(std::string_view("http://").size());
    session.configure({.url = "http://alice:s3cret@" + address});
    const std::string shown = "http://alice:***@" + address;

    const auto show = session.run({"config", "show"});
    ASSERT_EQ(show.exit_code, 0) << show.err;
    EXPECT_TRUE(show.out.starts_with("YouTrack URL: " + shown + "\n")) << show.out;

    session.tracker.script("GET", "/api/users/me", {fake::respond(404, "gone")});
    expect_change(session, {"status error",
                            {"user", "me"},
                            1,
                            "",
                            "Error: fetch /users/me\n\nCaused by:\n    HTTP 404 from " + shown +
                                "/api/users/me?fields=id,login,fullName,email,banned: gone\n",
                            {k_me}});
    expect_change(session, {"verified",
                            {"auth", "verify"},
                            0,
                            "OK: authenticated as alice (Alice Archer) on " + shown + " (" +
                                session.config_file().string() + ").\n",
                            "",
                            {k_me}});
}

}  // namespace
