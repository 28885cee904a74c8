#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <support/skip.hpp>
#include <vector>

#include <support/skip.hpp>

#include "auth_work_home.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view k_prompt = "API token: ";
// What the terminal shows of the prompt once the typed line is read: the
// prompt and the line break, never the typed text.
const std::string k_prompt_shown = std::string(k_prompt) + "\n";
// Why the tests that type the token are left to the Linux run: Wine gives a
// program no console to type into (the no-console path has a test of its
// own below).
constexpr const char* k_typed_at_the_prompt =
    "the token is typed at the prompt on a pseudo-terminal, which is no Windows console";

// `ov auth login` typed into on a terminal that echoes, like a user's.
class Login : public ::testing::Test {
  protected:
    StoreAndTracker env{fake::fixture("basic")};

    std::string base() const { return env.tracker.base_url(); }
    std::string me_url() const { return base() + "/api/users/me?fields=login,fullName"; }

    // Run `ov [before...] auth login --base-url {base_url} [after...]` and
    // type `typed` once the prompt shows.
    test_support::RunResult login(const std::string& base_url, const std::vector<std::string>& after,
                                  const std::string& typed) const {
        std::vector<std::string> args{"auth", "login", "--base-url", base_url};
        args.insert(args.end(), after.begin(), after.end());
        return env.run(args, {.stdin_text = typed,
                              .stdin_after = std::string(k_prompt),
                              .terminal = test_support::Terminal{.echo = true}});
    }

    test_support::RunResult login(const std::vector<std::string>& after, const std::string& typed) const {
        return login(base(), after, typed);
    }

    std::size_t requests() const { return env.tracker.requests().size(); }
};

TEST_F(Login, FirstLoginStoresTheTrimmedTokenAndSetsTheDefault) {
    OV_LINUX_RUN_ONLY(k_typed_at_the_prompt);
    const auto result =
        login("  " + base() + "//  ", {"--instance", "work"}, "  " + std::string(fake::k_token) + " \n");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, k_prompt_shown + "Authenticated as alice (Alice Archer) on " + base() +
                              "\nSaved credentials to instance 'work'\nSet default instance to 'work'\n");
    EXPECT_EQ(result.terminal_echo, true) << "echo is back on once the token is read";

    EXPECT_EQ(test_support::read_file(env.instance("work")), env.config_text());
    EXPECT_EQ(test_support::mode_of(env.instance("work")), 0600U);
    EXPECT_EQ(test_support::read_file(env.pointer()), "default: work\n");

    const auto sent = env.tracker.requests();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_EQ(sent[0].target, "/api/users/me?fields=login,fullName");
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer " + std::string(fake::k_token));
    EXPECT_EQ(sent[0].header("Accept"), "application/json");
}

TEST_F(Login, LaterLoginKeepsTheDefaultAndTheInstanceSettings) {
    OV_LINUX_RUN_ONLY(k_typed_at_the_prompt);
    env.add_default("home");
    test_support::write_file(
        env.instance("work"),
        "url: https://old.example.com\ntoken: old\ndefault_sprint: Sprint 9\nboard_name: Main\n");

    const auto result = login({"--instance", "work"}, std::string(fake::k_bob_token) + "\n");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, k_prompt_shown + "Authenticated as bob (Bob Builder) on " + base() +
                              "\nSaved credentials to instance 'work'\n");
    EXPECT_EQ(test_support::read_file(env.instance("work")),
              env.config_text(fake::k_bob_token) + "default_sprint: Sprint 9\nboard_name: Main\n");
    EXPECT_EQ(test_support::read_file(env.pointer()), "default: home\n");
}

TEST_F(Login, InstanceNameDerivedFromTheHost) {
    OV_LINUX_RUN_ONLY(k_typed_at_the_prompt);
    // Names below "localhost" reach this machine without any resolver set-up.
    const std::string derived_base = "http://acme.localhost:" + std::to_string(env.tracker.port());
    const auto result = login(derived_base, {}, std::string(fake::k_token) + "\n");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, k_prompt_shown + "Authenticated as alice (Alice Archer) on " + derived_base +
                              "\nSaved credentials to instance 'acme'\nSet default instance to 'acme'\n");
    EXPECT_TRUE(fs::exists(env.instance("acme")));
}

TEST_F(Login, ConfigFileIsCreatedWithItsDirectoriesAndNoPointer) {
    OV_LINUX_RUN_ONLY(k_typed_at_the_prompt);
    const fs::path file = env.home / "deep" / "er" / "ov.yml";
    const auto result = login({"--config", file.string()}, std::string(fake::k_token) + "\n");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, k_prompt_shown + "Authenticated as alice (Alice Archer) on " + base() +
                              "\nSaved credentials to " + file.string() + "\n");
    EXPECT_EQ(test_support::read_file(file), env.config_text());
    EXPECT_EQ(test_support::mode_of(file), 0600U);
    EXPECT_FALSE(fs::exists(env.store()));
}

TEST_F(Login, ReplyWithoutFullNameShowsTheLogin) {
    OV_LINUX_RUN_ONLY(k_typed_at_the_prompt);
    env.tracker.script("GET", "/api/users/me", {fake::respond(200, R"({"login":"svc","fullName":null})")});
    const auto result = login({"--instance", "work"}, "t\n");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, k_prompt_shown + "Authenticated as svc on " + base() +
                              "\nSaved credentials to instance 'work'\nSet default instance to 'work'\n");
}

// What another run saves in the store while the login waits for its token
// stays: the login reads its file again, under the lock that `config set`
// takes, before it writes it, and makes its instance the default only when
// there is still none.
TEST_F(Login, KeepsWhatIsSavedWhileTheTokenIsTyped) {
    OV_LINUX_RUN_ONLY("the token is typed on a pseudo-terminal");
    const std::string old = "url: https://old.example.com\ntoken: old\n";
    const std::string settings = "default_sprint: Sprint 9\nboard_name: Main\n";
    const std::string saved =
        "Authenticated as alice (Alice Archer) on " + base() + "\nSaved credentials to instance 'work'\n";
    struct Case {
        std::string name;
        std::function<void()> before;
        std::function<void()> meanwhile;
        std::string file;
        std::string pointer;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"settings of the instance", [&] { env.add_default("work", "old"); },
         [&] { test_support::write_file(env.instance("work"), old + settings); },
         env.config_text() + settings, "default: work\n", saved},
        {"the instance made meanwhile", [] {},
         [&] { test_support::write_file(env.instance("work"), old + settings); },
         env.config_text() + settings, "default: work\n", saved + "Set default instance to 'work'\n"},
        {"a default set meanwhile", [] {}, [&] { env.add_default("home"); }, env.config_text(),
         "default: home\n", saved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(env.store());
        c.before();
        const auto result = env.run({"auth", "login", "--base-url", base(), "--instance", "work"},
                                    {.stdin_text = std::string(fake::k_token) + "\n",
                                     .stdin_after = std::string(k_prompt),
                                     .before_input = c.meanwhile,
                                     .terminal = test_support::Terminal{.echo = true}});
        ASSERT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.out, k_prompt_shown + c.out);
        EXPECT_EQ(test_support::read_file(env.instance("work")), c.file);
        EXPECT_EQ(test_support::read_file(env.pointer()), c.pointer);
    }
}

// Every failed check ends the login with its message and leaves the store
// as it was: nothing is written.
TEST_F(Login, FailedChecksWriteNothing) {
    OV_LINUX_RUN_ONLY(k_typed_at_the_prompt);
    struct Case {
        std::string name;
        std::string typed;
        std::vector<fake::Canned> script;
        std::string err;
        std::size_t requests;
    };
    const std::string parse_failure = "Error: parse " + me_url() + " response\n\nCaused by:\n    ";
    const std::vector<Case> cases = {
        {"unknown token",
         "nobody\n",
         {},
         "Error: token rejected by " + base() + " (HTTP 401 Unauthorized); not saved\n",
         1},
        {"banned user",
         std::string(fake::k_banned_token) + "\n",
         {},
         "Error: token rejected by " + base() + " (HTTP 403 Forbidden); not saved\n",
         1},
        {"server error",
         "t\n",
         {fake::respond(500, "database down")},
         "Error: unexpected response from " + base() + " (HTTP 500 Internal Server Error): database down\n",
         1},
        {"status without a phrase",
         "t\n",
         {fake::respond(599, "odd")},
         "Error: unexpected response from " + base() + " (HTTP 599 <unknown status code>): odd\n",
         1},
        {"reply without login",
         "t\n",
         {fake::respond(200, R"({"fullName":"X"})")},
         parse_failure + "missing field `login` at line 1 column 16\n",
         1},
        {"reply of the wrong kind",
         "t\n",
         {fake::respond(200, "[]")},
         parse_failure + "invalid length 0, expected struct Me with 2 elements at line 1 column 2\n",
         1},
        {"error body shown escaped and cut",
         "t\n",
         {fake::respond(502, "\x1b]0;x\x07" + std::string(5000, 'z'))},
         "Error: unexpected response from " + base() + " (HTTP 502 Bad Gateway): \\x1b]0;x\\x07" +
             std::string(4090, 'z') + "\u2026 (5006 bytes)\n",
         1},
        {"token that would inject a header",
         "a\x01X-Injected: yes\n",
         {},
         "Error: token contains a control character; it cannot be sent in a request header\n",
         0},
        {"blank token", "   \n", {}, "Error: token is empty\n", 0},
        {"end of input", "", {}, "Error: token is empty\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env.start_over("/api/users/me", c.script);
        const auto result = login({"--instance", "work"}, c.typed);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, k_prompt_shown);
        EXPECT_EQ(requests(), c.requests);
        EXPECT_FALSE(fs::exists(env.store()));
    }
}

TEST_F(Login, UnreachableTrackerNamesTheRequest) {
    OV_LINUX_RUN_ONLY(k_typed_at_the_prompt);
    const std::string closed = "http://127.0.0.1:" + std::to_string(env.tracker.port());
    env.tracker.stop();
    const auto result = login(closed, {"--instance", "work"}, "t\n");
    EXPECT_EQ(result.exit_code, 1);
    // The library's own detail (with the time it took) closes the report.
    EXPECT_TRUE(result.err.starts_with("Error: GET " + closed +
                                       "/api/users/me?fields=login,fullName\n\nCaused by:\n"
                                       "    0: Couldn't connect to server\n"
                                       "    1: Failed to connect to 127.0.0.1 port " +
                                       std::to_string(env.tracker.port())))
        << result.err;
    EXPECT_FALSE(fs::exists(env.store()));
}

// What needs no tracker is checked before the token is asked for: the
// prompt never shows, nothing is sent and nothing written.
class LoginRefusedBeforeThePrompt : public Login {
  protected:
    void SetUp() override { OV_LINUX_RUN_ONLY(k_typed_at_the_prompt); }

    void expect_refused(const std::string& base_url, const std::vector<std::string>& after,
                        const std::string& err) const {
        const auto result = login(base_url, after, std::string(fake::k_token) + "\n");
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, err);
        EXPECT_EQ(requests(), 0U);
    }
};

TEST_F(LoginRefusedBeforeThePrompt, BaseThatGivesNoUrl) {
    const std::string port = std::to_string(env.tracker.port());
    struct Case {
        std::string base;
        std::string err;
    };
    const std::vector<Case> cases = {
        // Not taken for "http://", which would send the token in clear text.
        {"yt.example.com", "Error: --base-url `yt.example.com` must start with https:// or http://\n"},
        {"127.0.0.1:" + port,
         "Error: --base-url `127.0.0.1:" + port + "` must start with https:// or http://\n"},
        {"ftp://127.0.0.1:" + port,
         "Error: --base-url `ftp://127.0.0.1:" + port + "` must start with https:// or http://\n"},
        {"http:/", "Error: --base-url `http:` must start with https:// or http://\n"},
        {" // ", "Error: --base-url is empty\n"},
        {"", "Error: --base-url is empty\n"},
        {"https://yt example.com",
         "Error: --base-url `https://yt example.com` is not a valid URL\n\nCaused by:\n"
         "    invalid domain character\n"},
        {"http://alice:s3cret@[::1:" + port,
         "Error: --base-url `http://alice:***@[::1:" + port +
             "` is not a valid URL\n\nCaused by:\n    invalid IPv6 address\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.base + "'");
        expect_refused(c.base, {"--instance", "work"}, c.err);
    }
    EXPECT_FALSE(fs::exists(env.store()));
}

TEST_F(LoginRefusedBeforeThePrompt, NameProblems) {
    const std::string port = std::to_string(env.tracker.port());
    const std::string no_name =
        "Error: could not derive instance name from --base-url; pass --instance <name> explicitly\n\nCaused "
        "by:\n    ";
    struct Case {
        std::string name;
        std::string base;
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"no name from an IP host",
         base(),
         {},
         no_name + "cannot derive instance name from IP address 127.0.0.1; pass --instance <name>\n"},
        // The first thing a user of the demo tracker types.
        {"no name from localhost",
         "http://localhost:" + port,
         {},
         no_name + "cannot derive instance name from single-label host localhost; pass --instance <name>\n"},
        {"invalid name for the first instance",
         base(),
         {"--instance", "Work"},
         "Error: instance name must start with a lowercase letter: 'Work'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_refused(c.base, c.args, c.err);
        EXPECT_FALSE(fs::exists(env.store()));
    }
}

// The naming rule holds on every login, not only on the first: the name
// becomes a file name inside the store.
TEST_F(LoginRefusedBeforeThePrompt, InvalidNameWhenADefaultExists) {
    env.add_default("home");
    const std::string home_text = test_support::read_file(env.instance("home"));
    struct Case {
        std::string name;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"Work", "Error: instance name must start with a lowercase letter: 'Work'\n"},
        {"a/../../x",
         "Error: instance name contains invalid character '/': only lowercase letters, digits, and '-' "
         "allowed\n"},
        {"a/b",
         "Error: instance name contains invalid character '/': only lowercase letters, digits, and '-' "
         "allowed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_refused(base(), {"--instance", c.name}, c.err);
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(env.home.path())) {
            files.push_back(fs::relative(entry.path(), env.home.path()).string());
        }
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files,
                  (std::vector<std::string>{".config", ".config/orvanta", ".config/orvanta/config-home.yml",
                                            ".config/orvanta/config.yml"}));
        EXPECT_EQ(test_support::read_file(env.instance("home")), home_text);
        EXPECT_EQ(test_support::read_file(env.pointer()), "default: home\n");
    }
}

TEST_F(LoginRefusedBeforeThePrompt, UnreadableConfigFile) {
    const fs::path file = env.home / "ov.yml";
    test_support::write_file(file, "url: [unclosed\n");
    const auto result = login({"--config", file.string()}, std::string(fake::k_token) + "\n");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Error: parse " + file.string() +
                              "\n\nCaused by:\n    end of sequence flow not found at line 2 column 1\n");
    EXPECT_EQ(requests(), 0U);
    EXPECT_EQ(test_support::read_file(file), "url: [unclosed\n");
}

// The default pointer is written only once the instance file is saved, so a
// failed save never leaves a default that names a missing instance.
TEST_F(Login, FailedSaveWritesNoPointer) {
    OV_LINUX_RUN_ONLY(k_typed_at_the_prompt);
    // A valid name whose file name is longer than the file system allows.
    const std::string name(250, 'n');
    const auto result = login({"--instance", name}, std::string(fake::k_token) + "\n");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, k_prompt_shown);
    EXPECT_TRUE(result.err.starts_with("Error: write " + env.instance(name).string() + "\n")) << result.err;
    EXPECT_FALSE(fs::exists(env.pointer()));
}

TEST_F(Login, GoesThroughTheProxyOfTheEnvironment) {
    OV_LINUX_RUN_ONLY(k_typed_at_the_prompt);
    // Only the proxy (the fake tracker) can reach this host.
    const std::string far = "http://tracker.invalid";
    env.tracker.script("GET", far + "/api/users/me?fields=login,fullName",
                       {fake::respond(200, R"({"login":"alice","fullName":"Alice Archer"})")});
    std::vector<std::string> args{"auth", "login", "--base-url", far, "--instance", "work"};
    const auto result = env.run(args, {.env = {{"HTTP_PROXY", base()}},
                                       .stdin_text = std::string(fake::k_token) + "\n",
                                       .stdin_after = std::string(k_prompt),
                                       .terminal = test_support::Terminal{.echo = true}});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, k_prompt_shown + "Authenticated as alice (Alice Archer) on " + far +
                              "\nSaved credentials to instance 'work'\nSet default instance to 'work'\n");
    const auto sent = env.tracker.requests();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].target, far + "/api/users/me?fields=login,fullName");
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer " + std::string(fake::k_token));
}

TEST_F(Login, PasswordInTheBaseUrlIsHidden) {
    OV_LINUX_RUN_ONLY(k_typed_at_the_prompt);
    const std::string address = base().substr(std::string_view("http://").size());
    const std::string with_password = "http://alice:s3cret@" + address;
    const std::string shown = "http://alice:***@" + address;

    env.start_over("/api/users/me", {fake::respond(500, "down")});
    const auto failed = login(with_password, {"--instance", "work"}, "t\n");
    EXPECT_EQ(failed.exit_code, 1);
    EXPECT_EQ(failed.err,
              "Error: unexpected response from " + shown + " (HTTP 500 Internal Server Error): down\n");

    env.start_over("/api/users/me", {});
    const auto result = login(with_password, {"--instance", "work"}, std::string(fake::k_token) + "\n");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, k_prompt_shown + "Authenticated as alice (Alice Archer) on " + shown +
                              "\nSaved credentials to instance 'work'\nSet default instance to 'work'\n");
    // The stored URL keeps what the requests need.
    EXPECT_NE(test_support::read_file(env.instance("work")).find(with_password), std::string::npos);
}

TEST_F(Login, InterruptAtThePromptRestoresEcho) {
    OV_LINUX_RUN_ONLY("Ctrl-C typed at the token prompt on a pseudo-terminal, which is no Windows console");
    const auto result = login({"--instance", "work"}, "\x03");
    EXPECT_EQ(result.signal, SIGINT) << result.err;
    EXPECT_EQ(result.terminal_echo, true);
    EXPECT_EQ(requests(), 0U);
    EXPECT_FALSE(fs::exists(env.store()));
}

TEST_F(Login, WithoutAConsoleTheTokenIsNotReadFromStdin) {
    const auto result = env.run({"auth", "login", "--base-url", base(), "--instance", "work"},
                                {.stdin_text = std::string(fake::k_token) + "\n", .detached = true});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    // Wine, like a service, gives the program no console at all.
    const std::string cause = test_support::windows_run() ? "cannot open CONIN$: Invalid handle."
                                                          : "cannot open /dev/tty: No such device or address";
    EXPECT_EQ(result.err,
              "Error: read token from stdin\n\nCaused by:\n    no console to read from: " + cause + "\n");
    EXPECT_EQ(requests(), 0U);
    EXPECT_FALSE(fs::exists(env.store()));
}

}  // namespace
