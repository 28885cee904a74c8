#pragma once

#include <gtest/gtest.h>

#include <fake_tracker/fake_tracker.hpp>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <support/harness.hpp>
#include <utility>
#include <vector>

// What the configuration file of a TrackerSession holds.
struct SessionSettings {
    // The url written to the file; the tracker's address when absent.
    std::optional<std::string> url{};
    // The token written to the file; fake::k_token when absent.
    std::optional<std::string> token{};
    // Written as board_name when not empty.
    std::string board{};
    // Written as they are after the other lines.
    std::string extra_lines{};
};

// A running fake tracker, a temporary home with a `--config` file that
// points at it, and `ov` run with that file and colourless log lines.
//
//     TrackerSession session(fake::generated_seed(3));
//     auto result = session.run({"list"});
//     auto searches = session.searches();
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
        write_config(text + settings.extra_lines);
    }
    // Replace the configuration file with `text`.
    void write_config(const std::string& text) const { test_support::write_file(config_file(), text); }

    // Run `ov --config <file> args...`, with NO_COLOR set unless `options` sets it.
    test_support::RunResult run(const std::vector<std::string>& args,
                                test_support::RunOptions options = {}) const {
        std::vector<std::string> full{"--config", config_file().string()};
        full.insert(full.end(), args.begin(), args.end());
        options.home = home.path();
        options.env.emplace("NO_COLOR", "1");
        return test_support::run_ov(full, std::move(options));
    }

    // "{method} {target}" of every request the tracker received, in order.
    std::vector<std::string> sent() const {
        std::vector<std::string> lines;
        for (const fake::RecordedRequest& request : tracker.requests()) {
            lines.push_back(request.method + " " + request.target);
        }
        return lines;
    }

    // The issue searches received, in order.
    std::vector<fake::RecordedRequest> searches() const {
        std::vector<fake::RecordedRequest> out;
        for (auto& request : tracker.requests()) {
            if (request.method == "GET" && request.path == "/api/issues") {
                out.push_back(std::move(request));
            }
        }
        return out;
    }

    // Answer the next issue search with `issues` (JSON objects with at least
    // "idReadable"), and each issue's sprint look-up with the sprints named in
    // `sprints` (none when an issue is not named there).
    void serve(const fake::Json& issues,
               const std::map<std::string, std::vector<std::string>>& sprints = {}) {
        tracker.script("GET", "/api/issues", {fake::respond_json(200, issues)});
        int next_id = 1;
        for (const auto& issue : issues) {
            const std::string id = issue.at("idReadable").get<std::string>();
            fake::Json answer = fake::Json::array();
            if (auto it = sprints.find(id); it != sprints.end()) {
                for (const std::string& name : it->second) {
                    answer.push_back(
                        {{"id", "109-" + std::to_string(next_id++)}, {"name", name}, {"$type", "Sprint"}});
                }
            }
            tracker.script("GET", "/api/issues/" + id + "/sprints", {fake::respond_json(200, answer)});
        }
    }

    // The search target `ov` sends for `query` (already percent-encoded) and the paging suffix.
    static std::string search_target(const std::string& encoded_query, const std::string& paging = "") {
        return "/api/"
               "issues?fields=idReadable,summary,customFields(name,value(login,fullName,presentation,name)),"
               "assignee(fullName,login)&query=" +
               encoded_query + paging;
    }

    // `text` without the time stamp that starts each of its log lines
    // ("2026-12-15T19:13:58.123456Z " is 28 bytes).
    static std::string without_timestamps(const std::string& text) {
        std::string out;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            end = end == std::string::npos ? text.size() : end + 1;
            std::string line = text.substr(start, end - start);
            if (line.size() > 28 && line[4] == '-' && line[10] == 'T' && line[26] == 'Z') {
                line.erase(0, 28);
            }
            out += line;
            start = end;
        }
        return out;
    }
};

// The request targets of the board list and of the first page of a board's sprints.
inline const std::string k_boards_request = "GET /api/agiles?fields=id,name&$top=100&$skip=0";
inline std::string sprints_request(const std::string& board_id) {
    return "GET /api/agiles/" + board_id + "/sprints?fields=id,name,isCurrent,start,finish&$top=100&$skip=0";
}

// One command line run in a TrackerSession, with what it must print and
// send. "{url}" in `out` and `err` stands for the tracker's base URL.
struct ChangeCase {
    const char* name;
    std::vector<std::string> args;
    int exit_code = 0;
    std::string out{};
    std::string err{};
    // "{method} {target}", followed by " {body}" when the request has one.
    std::vector<std::string> sent{};
    // Fed to standard input (end of input from the start when absent).
    std::optional<std::string> stdin_text{};
};

inline std::string with_url(std::string text, const std::string& url) {
    for (auto at = text.find("{url}"); at != std::string::npos; at = text.find("{url}", at + url.size())) {
        text.replace(at, 5, url);
    }
    return text;
}

// "{method} {target}" and, when there is one, " {body}" of every request received.
inline std::vector<std::string> sent_with_bodies(const fake::FakeTracker& tracker) {
    std::vector<std::string> lines;
    for (const fake::RecordedRequest& request : tracker.requests()) {
        lines.push_back(request.method + " " + request.target +
                        (request.body.empty() ? "" : " " + request.body));
    }
    return lines;
}

// Run `c` with `ov --config <file>`, with `env` besides, and check its exit
// status, output and requests.
inline void expect_change(TrackerSession& session, const ChangeCase& c,
                          std::map<std::string, std::optional<std::string>> env = {}) {
    SCOPED_TRACE(c.name);
    session.tracker.clear_requests();
    const auto result = session.run(c.args, {.env = std::move(env), .stdin_text = c.stdin_text});
    const std::string url = session.tracker.base_url();
    EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
    EXPECT_EQ(result.out, with_url(c.out, url));
    EXPECT_EQ(result.err, with_url(c.err, url));
    EXPECT_EQ(sent_with_bodies(session.tracker), c.sent);
}
