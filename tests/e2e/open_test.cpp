#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <support/skip.hpp>
#include <thread>

#include "tracker_session.hpp"

namespace {

using namespace std::chrono_literals;

TEST(Open, PrintsTheAddressFromTheUrlAloneAndSendsNothing) {
    TrackerSession session(fake::fixture("basic"));
    const std::string base = session.tracker.base_url();
    struct Case {
        std::string url;
        ChangeCase run;
    };
    const Case cases[] = {
        {base, {"plain url", {"open", "DEMO-1"}, 0, base + "/issue/DEMO-1\n", "", {}}},
        {base + "/", {"one trailing slash", {"open", "DEMO-1"}, 0, base + "/issue/DEMO-1\n", "", {}}},
        {base + "//", {"every trailing slash goes", {"open", "DEMO-1"}, 0, base + "/issue/DEMO-1\n", "", {}}},
        {" ", {"a url of one space is set", {"open", "DEMO-1"}, 0, " /issue/DEMO-1\n", "", {}}},
        {base,
         {"issue id as typed: not trimmed or encoded",
          {"open", " a b/c? "},
          0,
          base + "/issue/ a b/c? \n",
          "",
          {}}},
    };
    for (const Case& c : cases) {
        session.configure({.url = c.url, .token = ""});
        expect_change(session, c.run);
    }
    session.configure({.url = ""});
    expect_change(session, {"empty url",
                            {"open", "DEMO-1"},
                            1,
                            "",
                            "Error: url not set; run 'ov auth login --base-url <url>'\n",
                            {}});
}

// A directory put alone on PATH, holding an `xdg-open` that writes what it
// was started with to the file named by OV_TEST_OPENER_LOG: whether SIGPIPE
// was ignored, its argument count and each argument in brackets.
struct FakeOpener {
    test_support::TempDir dir;

    std::filesystem::path bin() const { return dir / "bin"; }
    std::filesystem::path log() const { return dir / "opener.log"; }

    void install(unsigned mode) const {
        const auto path = bin() / "xdg-open";
        test_support::write_file(path,
                                 "#!/bin/sh\n"
                                 "ignored=\n"
                                 "while read -r key value; do\n"
                                 "  if [ \"$key\" = SigIgn: ]; then ignored=$value; fi\n"
                                 "done < /proc/self/status\n"
                                 "{\n"
                                 "  printf 'sigpipe ignored: %s\\n' $(( 0x$ignored >> 12 & 1 ))\n"
                                 "  printf 'argc: %s\\n' \"$#\"\n"
                                 "  printf '[%s]\\n' \"$@\"\n"
                                 "  printf 'end\\n'\n"
                                 "} > \"$OV_TEST_OPENER_LOG\"\n");
        ::chmod(path.c_str(), mode);
    }

    std::map<std::string, std::optional<std::string>> env() const {
        return {{"PATH", bin().string()}, {"OV_TEST_OPENER_LOG", log().string()}};
    }

    // The log once the opener has finished writing it; ov does not wait for
    // the opener, so it may still be running when ov has exited.
    std::string wait_for_log() const {
        for (int attempt = 0; attempt < 500; ++attempt) {
            std::error_code ec;
            if (std::filesystem::exists(log(), ec)) {
                const std::string text = test_support::read_file(log());
                if (text.ends_with("end\n")) {
                    return text;
                }
            }
            std::this_thread::sleep_for(20ms);
        }
        ADD_FAILURE() << "the opener did not finish writing " << log();
        return {};
    }
};

// The Windows build starts `cmd /C start` with the address percent-encoded
// instead, which unit tests of the command and of CreateProcessW check.
constexpr const char* k_freedesktop_opener =
    "the freedesktop opener (xdg-open), which the Windows build does not start";

TEST(OpenBrowser, StartsTheOpenerWithTheAddressAsOneArgumentThenPrintsIt) {
    OV_LINUX_RUN_ONLY(k_freedesktop_opener);
    TrackerSession session(fake::fixture("basic"));
    FakeOpener opener;
    opener.install(0755);
    // Shell syntax in the issue id must reach the opener as plain text.
    const std::string issue_id = "DEMO-1; touch pwned $(id) `id` '\"|&";
    const std::string url = session.tracker.base_url() + "/issue/" + issue_id;

    expect_change(session, {"opener started", {"open", "--browser", issue_id}, 0, url + "\n", "", {}},
                  opener.env());
    EXPECT_EQ(opener.wait_for_log(), "sigpipe ignored: 0\nargc: 1\n[" + url + "]\nend\n");
    EXPECT_FALSE(std::filesystem::exists(session.home / "pwned"));
}

TEST(OpenBrowser, OpenerThatCannotStartFailsWithoutPrintingTheAddress) {
    OV_LINUX_RUN_ONLY(k_freedesktop_opener);
    TrackerSession session(fake::fixture("basic"));
    const std::string url = session.tracker.base_url() + "/issue/DEMO-1";
    struct Case {
        const char* name;
        std::optional<unsigned> mode;  // no opener at all when absent
        std::string cause;
    };
    const Case cases[] = {
        {"not installed", std::nullopt, "No such file or directory"},
        {"not executable", 0644, "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeOpener opener;
        std::filesystem::create_directories(opener.bin());
        if (c.mode) {
            opener.install(*c.mode);
        }
        expect_change(session,
                      {c.name,
                       {"open", "--browser", "DEMO-1"},
                       1,
                       "",
                       "Error: open " + url +
                           " in a browser\n\nCaused by:\n    0: start xdg-open\n    1: " + c.cause + "\n",
                       {}},
                      opener.env());
        EXPECT_FALSE(std::filesystem::exists(opener.log()));
    }
}

}  // namespace
