#include <gtest/gtest.h>

#include <support/error_report.hpp>

namespace {

// An error whose outermost message is `message` and whose causes are `causes`, outermost first.
support::Error error_with(std::string message, std::vector<std::string> causes) {
    support::Error error;
    for (auto it = causes.rbegin(); it != causes.rend(); ++it) {
        error.chain.push_back(*it);
    }
    error.chain.push_back(std::move(message));
    return error;
}

}  // namespace

TEST(ErrorReport, Layouts) {
    struct Case {
        const char* name;
        support::Error error;
        std::string expected;
    };
    const Case cases[] = {
        {"no cause", error_with("read config.yml", {}), "Error: read config.yml\n"},
        {"one cause", error_with("parse a.yml", {"bad indentation"}),
         "Error: parse a.yml\n\nCaused by:\n    bad indentation\n"},
        {"three causes",
         error_with("fetch issues", {"GET http://x failed", "connection refused", "os error 111"}),
         "Error: fetch issues\n"
         "\n"
         "Caused by:\n"
         "    0: GET http://x failed\n"
         "    1: connection refused\n"
         "    2: os error 111\n"},
        {"multi-line single cause", error_with("top", {"first\nsecond\n\nfourth"}),
         "Error: top\n\nCaused by:\n    first\n    second\n    \n    fourth\n"},
        {"multi-line cause among three", error_with("top", {"a", "b1\nb2", "c"}),
         "Error: top\n\nCaused by:\n    0: a\n    1: b1\n       b2\n    2: c\n"},
        {"multi-line message is written unchanged", error_with("line one\nline two", {}),
         "Error: line one\nline two\n"},
        // A message or a cause may carry a server's text, such as an error body.
        {"control characters in message and causes are escaped",
         error_with("HTTP 500 from http://x: \x1b]0;pwned\x07", {"a\rb",
                                                                 "c\xc2\x9b"
                                                                 "2J\nd\x7f"}),
         "Error: HTTP 500 from http://x: \\x1b]0;pwned\\x07\n\nCaused by:\n    0: a\\x0db\n"
         "    1: c\\u009b2J\n       d\\x7f\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(support::error_report(c.error), c.expected);
    }
}

TEST(ErrorReport, IndexesStayRightAlignedPastNine) {
    std::vector<std::string> causes;
    for (int i = 0; i < 11; ++i) {
        causes.push_back("c" + std::to_string(i));
    }
    const std::string report = support::error_report(error_with("top", causes));
    EXPECT_NE(report.find("\n    9: c9\n   10: c10\n"), std::string::npos) << report;
}

TEST(ErrorReport, BuiltThroughContext) {
    auto error = support::context(support::context(support::make_error("inner"), "middle"), "outer");
    EXPECT_EQ(support::error_report(error), "Error: outer\n\nCaused by:\n    0: middle\n    1: inner\n");
}
