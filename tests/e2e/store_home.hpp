#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <support/harness.hpp>

// A temporary home with an instance store under <home>/.config/orvanta, and
// `ov` run against it.
struct StoreHome {
    test_support::TempDir home;

    std::filesystem::path dir() const { return home / ".config" / "orvanta"; }
    std::filesystem::path instance(const std::string& name) const {
        return dir() / ("config-" + name + ".yml");
    }
    std::filesystem::path pointer() const { return dir() / "config.yml"; }
    // How `ov` names `path`, a file of this store: the Windows build joins
    // the components below the configuration directory with '\\'.
    std::string shown(const std::filesystem::path& path) const {
        if (!test_support::windows_run()) {
            return path.string();
        }
        const std::filesystem::path base = home / ".config";
        std::string text = base.string();
        for (const auto& part : path.lexically_relative(base)) {
            text += "\\" + part.string();
        }
        return text;
    }

    // Write the instance file of `name` with `text`.
    void add(const std::string& name, const std::string& text) const {
        test_support::write_file(instance(name), text);
    }
    // An instance whose url is https://{name}.example.com.
    void add(const std::string& name) const {
        add(name, "url: https://" + name + ".example.com\ntoken: token-of-" + name + "\n");
    }
    void set_default(const std::string& name) const {
        test_support::write_file(pointer(), "default: " + name + "\n");
    }

    test_support::RunResult run(const std::vector<std::string>& args,
                                std::map<std::string, std::optional<std::string>> env = {}) const {
        return test_support::run_ov(args, {.env = std::move(env), .home = home.path()});
    }
};
