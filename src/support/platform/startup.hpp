#pragma once

#include <string>
#include <vector>

// What the entry point sets up before anything else runs.
namespace support::platform {

// Make the standard streams carry bytes as they are written: a closed pipe
// becomes a failed write instead of a signal, a stream the caller closed
// stays unusable instead of lending its descriptor to the next file or
// socket opened, and on Windows no line end is translated and the console
// shows UTF-8.
void prepare_standard_streams();

// Give the console back the output code page that `prepare_standard_streams`
// found (Windows only; elsewhere there is nothing to give back). Called on
// every way out of the program: at exit, and before the ways that skip the
// exit handlers (`exit_at_once`, `end_as_closed_pipe`, abort, Ctrl-C and a
// closed console window, a crash).
void restore_console_output();

// Remove the copy of the program that its last self-update moved aside
// (Windows only: a running program's file cannot be deleted, so the next run
// does it). Failures are ignored; elsewhere this does nothing.
void remove_moved_aside_executable();

// End the process at once and silently, as a filter ends whose reader has
// gone away: by SIGPIPE with its default action (a shell shows status 141);
// on Windows, which has no such signal, with exit status 141 all the same.
[[noreturn]] void end_as_closed_pipe();

// The command-line arguments as UTF-8, the program name first. On Windows
// they come from the process's UTF-16 command line, not from `argv`, whose
// text is in the ANSI code page.
std::vector<std::string> command_line(int argc, char** argv);

}  // namespace support::platform
