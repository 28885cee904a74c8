#pragma once

#include <string>
#include <string_view>

namespace support {

// `text` as a debug form shows it: in double quotes, with '"', '\\', "\0",
// "\t", "\r" and "\n" escaped and every other control character written as
// "\u{hex}", so that no value can garble a report it appears in.
std::string debug_quote(std::string_view text);

}  // namespace support
