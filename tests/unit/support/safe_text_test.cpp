#include <gtest/gtest.h>

#include <string>
#include <support/safe_text.hpp>

namespace {

TEST(SafeText, EscapesWhatATerminalWouldActOnAndKeepsTheRest) {
    const struct {
        const char* name;
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain text", "Fix login page", "Fix login page"},
        {"line break and tab stay", "a\tb\nc", "a\tb\nc"},
        {"window title (OSC 0 ... BEL)", "\x1b]0;pwned\x07rest", "\\x1b]0;pwned\\x07rest"},
        {"clear screen (CSI 2 J)", "\x1b[2Jgone", "\\x1b[2Jgone"},
        {"clipboard write (OSC 52)", "\x1b]52;c;cHduZWQ=\x1b\\", "\\x1b]52;c;cHduZWQ=\\x1b\\"},
        {"carriage return overwriting a line", "ok\rFAKE", "ok\\x0dFAKE"},
        {"NUL, backspace and the last C0", std::string("a\0b\bc\x1f", 6), "a\\x00b\\x08c\\x1f"},
        {"DEL", "a\x7f", "a\\x7f"},
        {"C1 controls: CSI, NEL and the first and last",
         "\xc2\x9b"
         "31m \xc2\x85 \xc2\x80\xc2\x9f",
         "\\u009b31m \\u0085 \\u0080\\u009f"},
        {"no-break space and Latin-1 letters stay", "\xc2\xa0\xc3\xa9", "\xc2\xa0\xc3\xa9"},
        {"right-to-left text and marks stay", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xe2\x80\x8f\xe2\x80\xae",
         "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xe2\x80\x8f\xe2\x80\xae"},
        {"wide characters and emoji stay", "\xe5\x90\x8d \xf0\x9f\x98\x80", "\xe5\x90\x8d \xf0\x9f\x98\x80"},
        // A lone C1 byte is what an 8-bit terminal reads as CSI.
        {"bytes outside well-formed UTF-8",
         "\x9b"
         "2J \xff \xe5\x90",
         "\\x9b2J \\xff \\xe5\\x90"},
        {"backslashes are not doubled", "C:\\x1b", "C:\\x1b"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shown = support::safe_text(c.text);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(support::is_safe_text(c.text), shown == c.text);
        EXPECT_EQ(support::safe_text(shown), shown) << "escaping twice changes nothing";
        EXPECT_TRUE(support::is_safe_text(shown));
    }
}

}  // namespace
