#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <support/error.hpp>

// Running another program to completion and reading what it printed.
namespace support::platform {

struct Captured {
    bool success = false;  // exited normally with status 0
    std::string status;    // the exit status described: "exit status: 3", "signal: 9 (SIGKILL)"
    std::string out;       // standard output, as bytes
    std::string err;       // standard error, as bytes
};

// Run `program` (a path, not looked up on PATH) with `args` after its own
// name, standard input empty, and wait for it to end. The operating system's
// error when it cannot be started.
Result<Captured> run_captured(const std::filesystem::path& program, const std::vector<std::string>& args);

}  // namespace support::platform
