#pragma once

#include <gtest/gtest.h>

#include <fake_tracker/fake_tracker.hpp>
#include <map>
#include <optional>
#include <string>
#include <support/harness.hpp>
#include <vector>

#include "tracker_session.hpp"

// The project list that a look-up of a project by short name reads.
inline const std::string k_projects_request =
    "GET "
    "/api/admin/"
    "projects?fields=id,shortName,name,description,archived,leader(id,login,fullName,email,banned)&$top=100&$"
    "skip=0";

// One command line that changes the tracker, with what it must print and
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

// Run `c` with `ov --config <file>` and check its exit status, output and requests.
inline void expect_change(TrackerSession& session, const ChangeCase& c) {
    SCOPED_TRACE(c.name);
    session.tracker.clear_requests();
    std::vector<std::string> args{"--config", session.config_file().string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto result = test_support::run_ov(args, {.home = session.home.path(), .stdin_text = c.stdin_text});
    const std::string url = session.tracker.base_url();
    EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
    EXPECT_EQ(result.out, with_url(c.out, url));
    EXPECT_EQ(result.err, with_url(c.err, url));
    EXPECT_EQ(sent_with_bodies(session.tracker), c.sent);
}

// Run `ov --config <file> args...` (the Linux build) with its standard input
// opened from `input` by the shell, which opens a directory too, so that
// every read of it fails.
inline test_support::RunResult run_with_stdin_from(const TrackerSession& session,
                                                   const std::filesystem::path& input,
                                                   const std::vector<std::string>& args) {
    std::vector<std::string> full{"-c", "exec \"$0\" \"$@\" < \"$OV_TEST_STDIN\"",
                                  test_support::ov_binary().string(), "--config",
                                  session.config_file().string()};
    full.insert(full.end(), args.begin(), args.end());
    return test_support::run_process(
        "/bin/sh", full, {.env = {{"OV_TEST_STDIN", input.string()}}, .home = session.home.path()});
}
