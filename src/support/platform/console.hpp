#pragma once

#include <string_view>
#include <support/error.hpp>
#include <support/secret.hpp>

// The user's console (the controlling terminal, /dev/tty; on Windows the
// console's own CONIN$ and CONOUT$), for input that must not come from
// standard input or show on the screen.
namespace support::platform {

// Write `prompt` to the console and read one line from it with echo off;
// the line comes back without its line break (all that was typed when input
// ends first). The terminal's settings are restored afterwards, also when
// SIGINT, SIGTERM, SIGQUIT or SIGHUP (on Windows Ctrl-C, Ctrl-Break or the
// console closing) arrives during the prompt: the process then ends as it
// would have without the prompt. Fails when the process has no console
// ("no console to read from: ...") or the console cannot be read.
Result<SecretString> read_hidden_line(std::string_view prompt);

}  // namespace support::platform
