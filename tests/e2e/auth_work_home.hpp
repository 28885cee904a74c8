#pragma once

#include <fake_tracker/fake_tracker.hpp>
#include <filesystem>
#include <string>
#include <string_view>
#include <support/harness.hpp>
#include <vector>

// A running fake tracker and a temporary home whose instance store
// (<home>/.config/orvanta) the test fills, with `ov` run against both.
struct StoreAndTracker {
    fake::FakeTracker tracker;
    test_support::TempDir home;

    explicit StoreAndTracker(const fake::Json& seed) : tracker(seed) { tracker.start(); }

    std::filesystem::path store() const { return home / ".config" / "orvanta"; }
    std::filesystem::path instance(const std::string& name) const {
        return store() / ("config-" + name + ".yml");
    }
    std::filesystem::path pointer() const { return store() / "config.yml"; }

    // The text of a configuration file for the tracker with `token`.
    std::string config_text(std::string_view token = fake::k_token) const {
        return "url: " + tracker.base_url() + "\ntoken: " + std::string(token) + "\n";
    }
    // The instance `name` on the tracker, made the default.
    void add_default(const std::string& name, std::string_view token = fake::k_token) const {
        test_support::write_file(instance(name), config_text(token));
        test_support::write_file(pointer(), "default: " + name + "\n");
    }

    // Forget the requests and canned answers so far, then queue `answers`
    // for GET `path`.
    void start_over(const std::string& path, const std::vector<fake::Canned>& answers) {
        tracker.clear_requests();
        tracker.clear_scripts();
        if (!answers.empty()) {
            tracker.script("GET", path, answers);
        }
    }

    test_support::RunResult run(const std::vector<std::string>& args,
                                test_support::RunOptions options = {}) const {
        options.home = home.path();
        return test_support::run_ov(args, std::move(options));
    }
};
