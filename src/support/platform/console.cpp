#include <support/platform/console.hpp>
#include <support/platform/hidden_console.hpp>

namespace support::platform {

Result<SecretString> read_hidden_line(std::string_view prompt) {
    HiddenConsole console;
    OV_TRY(console.open());
    OV_TRY(console.write(prompt));
    return console.read_line();
}

}  // namespace support::platform
