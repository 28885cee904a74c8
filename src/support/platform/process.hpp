#pragma once

#include <string>
#include <support/error.hpp>
#include <vector>

// Starting other programs.
namespace support::platform {

// Start `argv[0]`, looked up on PATH, with `argv` as its whole argument
// vector (each element one argument, never seen by a shell). The child shares
// this process's environment and standard streams, gets SIGPIPE back at its
// default action, and is not waited for. Fails with the operating system's
// description, under the context "start {argv[0]}", when the program cannot
// be started (not found, not executable), and without context when `argv`
// is empty.
support::Status spawn_detached(const std::vector<std::string>& argv);

}  // namespace support::platform
