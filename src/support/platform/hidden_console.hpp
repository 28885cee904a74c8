#pragma once

#include <memory>
#include <string_view>

#include <support/error.hpp>
#include <support/secret.hpp>

namespace support::platform {

// The console of a prompt whose answer must not show: from `open` on, echo
// is off and handlers of the terminating signals (on Windows the console's
// control events) stand ready to turn it back on; dropping the object undoes
// all of it. Each system has its own (console_posix.cpp, console_windows.cpp);
// read_hidden_line is the one way it is used.
class HiddenConsole {
  public:
    HiddenConsole();
    ~HiddenConsole();
    HiddenConsole(const HiddenConsole&) = delete;
    HiddenConsole& operator=(const HiddenConsole&) = delete;

    // Open the console and turn echo off; "no console to read from: ..."
    // when the process has none.
    Status open();
    // Write `text` to the console.
    Status write(std::string_view text);
    // Read up to the first line break or the end of input, and show a line
    // break, so that what follows does not continue the prompt's line.
    Result<SecretString> read_line();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace support::platform
