#pragma once

#include <filesystem>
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
