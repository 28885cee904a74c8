#pragma once

#include <gtest/gtest.h>

#include <fake_tracker/fake_tracker.hpp>
#include <filesystem>
#include <map>
#include <string>
#include <support/harness.hpp>
#include <utility>
#include <vector>

// A running fake tracker and a temporary home with a `--config` file that
// points at it, and `ov` run with that file and colourless log lines.
//
//     IssueSearchHome t(fake::generated_seed(3));
//     auto result = t.run({"list"});
//     auto searches = t.searches();
struct IssueSearchHome {
    fake::FakeTracker tracker;
    test_support::TempDir home;
    std::filesystem::path config = home / "ov.yml";

    // `extra_lines` follow the url and token lines of the configuration file.
    explicit IssueSearchHome(const fake::Json& seed, std::string extra_lines = "") : tracker(seed) {
        tracker.start();
        write_config("url: " + tracker.base_url() + "\ntoken: " + std::string(fake::k_token) + "\n" +
                     extra_lines);
    }

    void write_config(const std::string& text) const { test_support::write_file(config, text); }

    test_support::RunResult run(std::vector<std::string> args, test_support::RunOptions options = {}) const {
        args.insert(args.begin(), {"--config", config.string()});
        options.home = home.path();
        options.env.emplace("NO_COLOR", "1");
        return test_support::run_ov(args, std::move(options));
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
