#pragma once

// The cases of the update's smoke test, checked one way for the shell
// scripts that stand in for a new build on Linux and for the stand-in
// program on Windows.
#include <gtest/gtest.h>

#include <commands/update.hpp>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <support/harness.hpp>
#include <vector>

namespace update_test {

struct SmokeTestCase {
    const char* name;
    std::string program;                // the new build's bytes
    std::optional<std::string> banner;  // what the smoke test returns, or else
    std::string error;                  // its one error, {exe} standing for the program's path
};

// `text` with its "{exe}" replaced by `exe`.
inline std::string with_exe(std::string text, const std::filesystem::path& exe) {
    if (const std::size_t at = text.find("{exe}"); at != std::string::npos) {
        text.replace(at, 5, exe.string());
    }
    return text;
}

// Write each case's program into `dir` as "{file_stem}{n}{extension}" and
// check what the smoke test of that file gives.
inline void expect_smoke_tests(const std::filesystem::path& dir, std::span<const SmokeTestCase> cases,
                               const std::string& file_stem, const std::string& extension) {
    int n = 0;
    for (const SmokeTestCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path exe = dir / (file_stem + std::to_string(n++) + extension);
        test_support::write_file(exe, c.program);
        std::filesystem::permissions(exe, std::filesystem::perms(0755));
        const auto result = commands::update::verify_installed_binary(exe);
        if (c.banner) {
            ASSERT_TRUE(result.has_value()) << result.error().message();
            EXPECT_EQ(*result, *c.banner);
        } else {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().chain, std::vector<std::string>{with_exe(c.error, exe)});
        }
    }
}

// The smoke test of `missing`, a program that is not there: the system's
// error, then the context naming the command; the system's error returned.
inline std::string expect_spawn_failure(const std::filesystem::path& missing) {
    const auto result = commands::update::verify_installed_binary(missing);
    if (result.has_value()) {
        ADD_FAILURE() << "started " << missing;
        return {};
    }
    const std::vector<std::string>& chain = result.error().chain;
    EXPECT_EQ(chain.size(), 2U);
    EXPECT_EQ(chain.back(), "spawn " + missing.string() + " --version");
    return chain.front();
}

}  // namespace update_test
