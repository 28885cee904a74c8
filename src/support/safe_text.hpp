#pragma once

#include <string>
#include <string_view>

namespace support {

// `text` as it may be shown to a person on a terminal: every character a
// terminal would act on instead of showing is written in a visible escaped
// form, so that text from a server cannot retitle the window, clear the
// screen, overwrite lines or reach the clipboard. C0 controls other than line
// break and tab, and DEL, become "\x" and two lower-case hexadecimal digits
// ("\x1b", "\r" as "\x0d"); the C1 controls U+0080 to U+009F become "\u" and
// four digits ("\u009b"); a byte that is not part of well-formed UTF-8
// becomes "\x" and its two digits. Every other character, right-to-left text
// included, is kept as it is. The escaped form holds no character it would
// escape again, so applying this twice changes nothing.
std::string safe_text(std::string_view text);

// Whether safe_text(text) == text.
bool is_safe_text(std::string_view text);

}  // namespace support
