#pragma once

#include <gtest/gtest.h>

#include <fake_tracker/fake_tracker.hpp>
#include <map>
#include <optional>
#include <string>
#include <support/harness.hpp>
#include <vector>

// What the configuration file of a TrackerSession holds.
struct SessionSettings {
    // The url written to the file; the tracker's address when absent.
    std::optional<std::string> url{};
    // The token written to the file; fake::k_token when absent.
    std::optional<std::string> token{};
    // Written as board_name when not empty.
    std::string board{};
};

// A running fake tracker, a `--config` file that points at it, and `ov` run
// with that file.
struct TrackerSession {
    using Settings = SessionSettings;

    test_support::TempDir home;
    fake::FakeTracker tracker;

    explicit TrackerSession(const fake::Json& seed, const Settings& settings = {}, fake::Options options = {})
        : tracker(seed, options) {
        tracker.start();
        configure(settings);
    }

    std::filesystem::path config_file() const { return home / "ov.yml"; }

    // Replace the configuration file.
    void configure(const Settings& settings) const {
        std::string text = "url: \"" + settings.url.value_or(tracker.base_url()) + "\"\n";
        text += "token: \"" + settings.token.value_or(std::string(fake::k_token)) + "\"\n";
        if (!settings.board.empty()) {
            text += "board_name: \"" + settings.board + "\"\n";
        }
        test_support::write_file(config_file(), text);
    }

    // Run `ov --config <file> args...`.
    test_support::RunResult run(const std::vector<std::string>& args,
                                std::map<std::string, std::optional<std::string>> env = {}) const {
        std::vector<std::string> full{"--config", config_file().string()};
        full.insert(full.end(), args.begin(), args.end());
        return test_support::run_ov(full, {.env = std::move(env), .home = home.path()});
    }

    // "{method} {target}" of every request the tracker received, in order.
    std::vector<std::string> sent() const {
        std::vector<std::string> lines;
        for (const fake::RecordedRequest& request : tracker.requests()) {
            lines.push_back(request.method + " " + request.target);
        }
        return lines;
    }
};

// The request targets of the board list and of the first page of a board's sprints.
inline const std::string k_boards_request = "GET /api/agiles?fields=id,name&$top=100&$skip=0";
inline std::string sprints_request(const std::string& board_id) {
    return "GET /api/agiles/" + board_id + "/sprints?fields=id,name,isCurrent,start,finish&$top=100&$skip=0";
}

// One command line run in a TrackerSession, what it must print (on standard
// output for a success, on standard error for a failure) and the requests it
// must send.
struct CommandCase {
    const char* name;
    std::vector<std::string> args;
    std::string text;
    std::vector<std::string> sent;
};

// Run `c` and expect exit status 0, its text on standard output and nothing on standard error.
inline void expect_success(TrackerSession& session, const CommandCase& c,
                           std::map<std::string, std::optional<std::string>> env = {}) {
    SCOPED_TRACE(c.name);
    session.tracker.clear_requests();
    auto result = session.run(c.args, std::move(env));
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, c.text);
    EXPECT_EQ(session.sent(), c.sent);
}

// Run `c` and expect exit status 1, its text on standard error and nothing on standard output.
inline void expect_failure(TrackerSession& session, const CommandCase& c,
                           std::map<std::string, std::optional<std::string>> env = {}) {
    SCOPED_TRACE(c.name);
    session.tracker.clear_requests();
    auto result = session.run(c.args, std::move(env));
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.text);
    EXPECT_EQ(session.sent(), c.sent);
}
