#pragma once

// Shared set-up of the endpoint tests: a fake tracker with a client for it,
// the requests it received as "METHOD target" lines, and a way to check the
// log events an endpoint emits.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fake_tracker/fake_tracker.hpp>
#include <functional>
#include <ov/api.hpp>
#include <ov/issue_models.hpp>
#include <string>
#include <string_view>
#include <support/log.hpp>
#include <vector>

namespace api_test {

// A running fake tracker serving `seed` and a client authenticated as
// fake::k_login, which retries reads without waiting in between.
struct Tracker {
    fake::FakeTracker fake;
    ov::client::Client client;

    explicit Tracker(const fake::Json& seed, fake::Options options = {})
        : fake(seed, options),
          client((fake.start(),
                  ov::client::Client::create(fake.base_url(), fake::k_token, {.retry_waits = {}}))) {}

    // "GET /api/..." for every request received since the last call, in order.
    std::vector<std::string> take_requests() {
        std::vector<std::string> lines;
        for (const fake::RecordedRequest& request : fake.requests()) {
            lines.push_back(request.method + " " + request.target);
        }
        fake.clear_requests();
        return lines;
    }

    // The complete URL of `target`, as error texts show it.
    std::string url(std::string_view target) const { return fake.base_url() + std::string(target); }
};

// "GET {target}" for each target.
inline std::vector<std::string> gets(const std::vector<std::string>& targets) {
    std::vector<std::string> lines;
    for (const std::string& target : targets) {
        lines.push_back("GET " + target);
    }
    return lines;
}

// The text member `member` of every record of `records`, in order.
template <class Record>
std::vector<std::string> texts(const std::vector<Record>& records, std::string Record::*member) {
    std::vector<std::string> out;
    for (const Record& record : records) {
        out.push_back(record.*member);
    }
    return out;
}

// The display text of a failed endpoint call, or "ok" when it succeeded.
template <class T>
std::string error_text(const ov::api::ApiResult<T>& result) {
    return result ? std::string("ok") : ov::api::to_string(result.error());
}

// `text` with every character that POSIX extended regular expressions give
// a meaning escaped.
inline std::string regex_escape(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (std::string_view(".[]{}()\\*+?|^$").find(c) != std::string_view::npos) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

// The pattern of one log line of `level` (as shown, e.g. " WARN") from the
// endpoint module, `rest` being the escaped message and fields.
inline std::string log_line_pattern(std::string_view level, std::string_view rest) {
    return "[0-9T:.-]+Z " + std::string(level) + " ov::ov::api: " + std::string(rest) + "\n";
}

// The body of a death-test statement: install the process's one log
// subscriber for `verbose`, whose lines go to standard error, where
// EXPECT_EXIT matches them, and run `check`. The child
// exits with 0 when `check` returns an empty text; otherwise it prints the
// text (which then shows in the failed match) and exits with 1.
[[noreturn]] inline void run_logged(std::uint8_t verbose, const std::function<std::string()>& check) {
    ::setenv("NO_COLOR", "1", 1);
    ::unsetenv("OV_LOG");
    support::log::init_tracing(verbose);
    const std::string problem = check();
    if (!problem.empty()) {
        std::fprintf(stderr, "check failed: %s\n", problem.c_str());
        std::_Exit(1);
    }
    std::_Exit(0);
}

// A seed with the user fake::k_login (token fake::k_token), the project GEN
// ("0-1") with a State field, and the board "GEN Board" ("108-1") holding
// `sprints` sprints named "Sprint 1", "Sprint 2", ...
inline fake::Json seed_with_board(std::size_t sprints) {
    fake::Json seed = {
        {"users", {{{"id", "1-1"}, {"login", fake::k_login}, {"fullName", "Alice Archer"}}}},
        {"tokens", {{std::string(fake::k_token), fake::k_login}}},
        {"projects",
         {{{"id", "0-1"},
           {"shortName", "GEN"},
           {"name", "Generated"},
           {"leader", fake::k_login},
           {"fields",
            {{{"name", "State"},
              {"$type", "StateProjectCustomField"},
              {"values", {{{"name", "Open"}}, {{"name", "Done"}, {"isResolved", true}}}}},
             {{"name", "Assignee"}, {"$type", "UserProjectCustomField"}}}}}}},
        {"boards",
         {{{"id", "108-1"}, {"name", "GEN Board"}, {"projects", {"GEN"}}, {"sprints", fake::Json::array()}}}},
        {"issues", fake::Json::array()},
    };
    for (std::size_t n = 1; n <= sprints; ++n) {
        seed["boards"][0]["sprints"].push_back({{"id", "109-" + std::to_string(n)},
                                                {"name", "Sprint " + std::to_string(n)},
                                                {"start", static_cast<std::int64_t>(n) * 1000},
                                                {"finish", static_cast<std::int64_t>(n) * 1000 + 500}});
    }
    return seed;
}

}  // namespace api_test
