#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <support/error.hpp>

// Running another program to completion and reading what it printed.
namespace support::platform {

// How far a child may go before it is ended.
struct ChildLimits {
    std::chrono::milliseconds time{};  // from its start (or `timed_from`) to its end
    std::size_t output_bytes = 0;      // on either stream
    // When not empty, the time is counted from the moment this text has
    // appeared on standard output instead, for a child that must show it
    // runs before it is timed; until then it is not timed at all.
    std::string_view timed_from{};
};

// Why a child was ended before it ended by itself.
enum class Cut {
    none,
    time,       // it ran longer than its time limit
    output,     // it printed more than its output limit
    interrupt,  // this program was interrupted (Ctrl-C, SIGTERM, SIGHUP, SIGQUIT)
};

struct Captured {
    bool success = false;  // exited normally with status 0, and not cut
    std::string status;    // the exit status described: "exit status: 3", "signal: 9 (SIGKILL)"
    std::string out;       // standard output, as bytes (at most the output limit)
    std::string err;       // standard error, as bytes (at most the output limit)
    Cut cut = Cut::none;
};

// Run `program` (a path, not looked up on PATH) with `args` after its own
// name, standard input empty, and wait for it to end, but no longer than
// `limits` allow: then it is ended and `cut` says why. Whatever it started
// that stayed in its process group (on Windows, in its job) is ended with it
// in every case, also when the child itself has ended. While it runs, an
// interrupt of this program ends the child instead of this program. The
// operating system's error when it cannot be started.
Result<Captured> run_captured(const std::filesystem::path& program, const std::vector<std::string>& args,
                              const ChildLimits& limits);

}  // namespace support::platform
