// What reaches the tracker, whatever the tracker or the way to it does: each
// change once, a read only as often as its attempts, a change answered with
// a web page reported as such, the uploaded part without a guessed type, an
// international host in its ASCII form and an attachment url with spaces
// and non-ASCII bytes sent encoded.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "change_session.hpp"

namespace {

namespace fs = std::filesystem;

const std::string k_work =
    "POST /api/issues/DEMO-2/timeTracking/workItems?fields=date,duration(minutes),author(login),text";
const std::string k_comment = "POST /api/issues/DEMO-2/comments?fields=id,text";
const std::string k_create =
    "POST /api/issues?fields=idReadable,summary,customFields(name,value(login,fullName,presentation,name))";
const std::string k_list_demo1 =
    "GET /api/issues/DEMO-1/attachments?fields=id,name,url,size,mimeType,created,author(login,fullName)"
    "&$top=100&$skip=0";

std::string work(const std::string& minutes, const std::string& text) {
    return k_work + R"( {"duration":{"presentation":")" + minutes + R"(m"},"text":")" + text + R"("})";
}
std::string comment(const std::string& text) { return k_comment + R"( {"text":")" + text + R"("})"; }

fake::Options numbered_connections() {
    fake::Options options;
    options.number_connections = true;
    return options;
}

// A tracker that closes a kept-alive connection after reading a change on
// it, and one that closes a change's connection whatever it is: the change
// reaches it once, never repeated behind the user's back.
TEST(WireChanges, EachChangeReachesTheTrackerOnce) {
    struct Case {
        ChangeCase run;
        std::string path;  // the change the tracker drops
        fake::Canned answer;
        std::size_t comments_added;  // to DEMO-2
    };
    const Case cases[] = {
        {{"daily sync: the comment after the work item",
          {"issue", "daily-sync", "DEMO-2", "--minutes", "5", "--comment", "standup"},
          0,
          "Daily sync completed for DEMO-2.\n- logged 5 minutes\n- added comment\n",
          "",
          {work("5", "standup"), comment("standup")}},
         "/api/issues/DEMO-2/comments",
         fake::dropped_if_reused(),
         1},
        {{"create after the project look-up",
          {"issue", "create", "--project", "DEMO", "--summary", "S"},
          0,
          "Created DEMO-11: S\n",
          "",
          {k_projects_request, k_create + R"( {"project":{"id":"0-1"},"summary":"S"})"}},
         "/api/issues",
         fake::dropped_if_reused(),
         0},
        {{"a change whose connection closes unanswered fails, sent once",
          {"issue", "daily-sync", "DEMO-2", "--minutes", "5", "--comment", "standup"},
          1,
          "Partial sync for DEMO-2:\n- logged 5 minutes\n",
          "Error: transport error to {url}/api/issues/DEMO-2/comments?fields=id,text: Server returned "
          "nothing (no headers, no data)\n\nCaused by:\n    0: Server returned nothing (no headers, no "
          "data)\n    1: Empty reply from server\n",
          {work("5", "standup"), comment("standup")}},
         "/api/issues/DEMO-2/comments",
         fake::dropped(),
         0},
    };
    for (const Case& c : cases) {
        TrackerSession session(fake::fixture("basic"), {}, numbered_connections());
        const std::size_t comments = session.tracker.issue("DEMO-2").value().at("comments").size();
        session.tracker.script("POST", c.path, {c.answer});
        expect_change(session, c.run);
        EXPECT_EQ(session.tracker.issue("DEMO-2").value().at("comments").size(), comments + c.comments_added);
        // Every change came on a connection of its own.
        const auto requests = session.tracker.requests();
        for (std::size_t i = 1; i < requests.size(); ++i) {
            if (requests[i].method == "POST") {
                EXPECT_GT(requests[i].connection, requests[i - 1].connection) << requests[i].target;
            }
        }
    }
}

TEST(WireReads, AReadIsSentAtMostAsOftenAsItsAttempts) {
    TrackerSession session(fake::fixture("basic"), {}, numbered_connections());
    const fs::path out = session.home / "notes.txt";
    session.tracker.script("GET", "/api/files/8-1",
                           {fake::dropped(), fake::dropped(), fake::dropped(), fake::dropped()});
    const auto result =
        session.run({"issue", "attachment", "get", "DEMO-1", "notes.txt", "--output", out.string()});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    const auto sent = session.sent();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], k_list_demo1);
    for (std::size_t i = 1; i < sent.size(); ++i) {
        EXPECT_TRUE(sent[i].starts_with("GET /api/files/8-1?")) << sent[i];
    }
    EXPECT_TRUE(
        result.err.ends_with(": Server returned nothing (no headers, no data)\n"
                             "    1: Server returned nothing (no headers, no data)\n"
                             "    2: Empty reply from server\n"))
        << result.err;
    EXPECT_EQ(session.tracker.pending_scripts(), 1u);
    EXPECT_FALSE(fs::exists(out));
}

TEST(WireChanges, ASuccessThatIsAWebPageFails) {
    const std::string page = "<!DOCTYPE html><html><body>Sign in</body></html>";
    struct Case {
        ChangeCase run;
        std::string method;
        std::string path;
        std::string content_type;
    };
    const Case cases[] = {
        {{"comment behind a sign-on page",
          {"issue", "comment", "DEMO-2", "hi"},
          1,
          "",
          "Error: add comment\n\nCaused by:\n    HTTP 200 from "
          "{url}/api/issues/DEMO-2/comments?fields=id,text: "
          "the answer is a web page (text/html), not the tracker's API\n",
          {comment("hi")}},
         "POST",
         "/api/issues/DEMO-2/comments",
         "Text/HTML; charset=UTF-8"},
        {{"delete answered by a captive portal",
          {"issue", "delete", "DEMO-10", "--yes"},
          1,
          "",
          "Error: delete DEMO-10\n\nCaused by:\n    HTTP 200 from {url}/api/issues/DEMO-10: the answer is a "
          "web page (application/xhtml+xml), not the tracker's API\n",
          {"DELETE /api/issues/DEMO-10"}},
         "DELETE",
         "/api/issues/DEMO-10",
         "application/xhtml+xml"},
    };
    for (const Case& c : cases) {
        TrackerSession session(fake::fixture("basic"));
        fake::Canned answer = fake::respond(200, page);
        answer.headers = {{"Content-Type", c.content_type}};
        session.tracker.script(c.method, c.path, {answer});
        expect_change(session, c.run);
    }
}

TEST(WireAttachments, TheUploadedPartCarriesNoContentTypeWhateverItsName) {
    TrackerSession session(fake::fixture("basic"));
    for (const std::string name : {"notes.txt", "shot.png", "page.html", "archive.tar.gz", "README"}) {
        SCOPED_TRACE(name);
        const fs::path file = session.home / name;
        test_support::write_file(file, "content of " + name);
        session.tracker.clear_requests();
        const auto result = session.run({"issue", "attachment", "add", "DEMO-2", file.string()});
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.out, "Attached " + name + " to DEMO-2.\n");
        const auto requests = session.tracker.requests();
        ASSERT_EQ(requests.size(), 1u);
        ASSERT_EQ(requests[0].files.size(), 1u);
        EXPECT_EQ(requests[0].files[0].filename, name);
        EXPECT_EQ(requests[0].files[0].content_type, "");
        EXPECT_EQ(requests[0].files[0].content, "content of " + name);
    }
}

TEST(WireAttachments, AUrlWithSpacesAndNonAsciiIsSentEncoded) {
    TrackerSession session(fake::fixture("basic"));
    const std::string name =
        "Gr\xc3\xbc\xc3\x9f"
        "e.txt";
    session.tracker.script(
        "GET", "/api/issues/DEMO-1/attachments",
        {fake::respond_json(200,
                            fake::Json::array({{{"id", "8 1"},
                                                {"name", name},
                                                {"url", "/api/files/8 1/" + name + "?v=\xc3\xa4 b&k=%41"},
                                                {"size", 5},
                                                {"mimeType", "text/plain"},
                                                {"created", 1700000000000},
                                                {"author", {{"login", "alice"}}},
                                                {"$type", "IssueAttachment"}}}))});
    const std::string path = "/api/files/8%201/Gr%C3%BC%C3%9Fe.txt";
    session.tracker.script("GET", path, {fake::respond(200, "hello")});
    const fs::path out = session.home / "out.txt";
    expect_change(session, {"encoded as a browser follows the link",
                            {"issue", "attachment", "get", "DEMO-1", name, "--output", out.string()},
                            0,
                            "Saved " + name + " (5 bytes) to " + out.string() + ".\n",
                            "",
                            {k_list_demo1, "GET " + path + "?v=%C3%A4%20b&k=%41"}});
    EXPECT_EQ(test_support::read_file(out), "hello");
}

// No name server is asked: the proxy (the fake tracker) alone reaches the host.
TEST(WireHost, AnInternationalHostIsSentInItsAsciiFormAndShownAsWritten) {
    TrackerSession session(fake::minimal_seed());
    const std::string written =
        "http://b\xc3\xbc"
        "cher.example.com";
    const std::string ascii = "http://xn--bcher-kva.example.com";
    session.configure({.url = written + "/"});
    const std::string me = "/api/users/me?fields=id,login,fullName,email,banned";
    const std::map<std::string, std::optional<std::string>> env = {
        {"HTTP_PROXY", session.tracker.base_url()}};
    session.tracker.script("GET", ascii + me,
                           {fake::respond_json(200, {{"login", "alice"}, {"fullName", "Alice Archer"}}),
                            fake::respond(404, "gone")});
    expect_change(session,
                  {"answered", {"user", "me"}, 0, "alice (Alice Archer)\n", "", {"GET " + ascii + me}}, env);
    EXPECT_EQ(session.tracker.requests().at(0).header("Host"), "xn--bcher-kva.example.com");
    expect_change(session,
                  {"a failure names the url as written",
                   {"user", "me"},
                   1,
                   "",
                   "Error: fetch /users/me\n\nCaused by:\n    HTTP 404 from " + written + me + ": gone\n",
                   {"GET " + ascii + me}},
                  env);
}

}  // namespace
