// What reaches the tracker, whatever the tracker or the way to it does: each
// change once, a read only as often as its attempts, a change answered with
// a web page reported as such, the uploaded part without a guessed type, an
// international host in its ASCII form and an attachment url with spaces
// and non-ASCII bytes sent encoded; and what becomes of answers cut inside
// their head or without end, from the tracker or the package registry.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <support/raw_server.hpp>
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
          "data)\n    1: Empty reply from server\n    2: the tracker may have made the change already; check "
          "before repeating it\n",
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

// ---- answers no tracker should send ----

// An answer with a JSON body. The raw server closes every connection, and
// says so, so that the next request is not sent on one already closed.
test_support::RawReply json_answer(const std::string& body) {
    return {.bytes =
                "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\n\r\n" + body};
}

// A-1's one attachment, as its list gives it.
test_support::RawReply attachment_list() {
    return json_answer(
        R"([{"id":"8-1","name":"notes.txt","url":"/api/files/8-1?sign=s","size":11,"mimeType":"text/plain",)"
        R"("created":1700000000000,"author":{"login":"alice","fullName":"Alice"},"$type":"IssueAttachment"}])");
}

// One command against a raw server standing in for the tracker or, for
// `update`, the package registry: the answers to the requests before the
// one that breaks, and what the command says it was doing when it failed.
struct RawCommand {
    const char* name;
    std::vector<test_support::RawReply> before;
    std::vector<std::string> args;  // "{home}" stands for the home directory, "{url}" for the server's
    std::size_t attempts;           // of the request that breaks
    bool change;
    std::string
        context;  // the error's first line; "{url}" the failing request's URL, "{home}" the home directory
    std::string status_context = context;  // when the failure is an answer's status
};

const std::vector<RawCommand>& raw_commands() {
    static const std::vector<RawCommand> commands = {
        {"read", {}, {"user", "me"}, 3, false, "fetch /users/me"},
        {"JSON change", {}, {"issue", "comment", "A-1", "hi"}, 1, true, "add comment"},
        {"upload",
         {},
         {"issue", "attachment", "add", "A-1", "{home}/notes.txt"},
         1,
         true,
         "upload {home}/notes.txt"},
        {"download",
         {attachment_list()},
         {"issue", "attachment", "get", "A-1", "notes.txt", "--output", "{home}/out.txt"},
         3,
         false,
         "download /api/files/8-1?sign=s"},
        // The freshness check fails first, and the download goes ahead.
        {"update",
         {},
         {"update", "--url", "{url}/generic/orvanta/"},
         1,
         false,
         "GET {url}",
         "download {url}"},
    };
    return commands;
}

// A home with a configuration that points at `server`, a file to upload
// and, for `update`, a copy of the program to update.
struct RawHome {
    test_support::TempDir home;
    fs::path exe = home / "bin" / test_support::program_under_test().filename();

    RawHome(const test_support::RawServer& server, const RawCommand& command) {
        test_support::write_file(home / "ov.yml", "url: \"" + server.base_url() + "\"\ntoken: \"perm:t\"\n");
        test_support::write_file(home / "notes.txt", "some notes\n");
        if (command.args.front() == "update") {
            fs::create_directories(exe.parent_path());
            fs::copy_file(test_support::program_under_test(), exe);
        }
    }

    test_support::RunResult run(const RawCommand& command, const test_support::RawServer& server) const {
        std::vector<std::string> args;
        for (std::string arg : command.args) {
            for (const auto& [name, value] :
                 {std::pair<std::string, std::string>{"{home}", home.path().string()},
                  {"{url}", server.base_url()}}) {
                if (const std::size_t at = arg.find(name); at != std::string::npos) {
                    arg.replace(at, name.size(), value);
                }
            }
            args.push_back(std::move(arg));
        }
        if (args.front() == "update") {
            return test_support::run_installed(exe, args, {.home = home.path()});
        }
        args.insert(args.begin(), {"--config", (home / "ov.yml").string()});
        return test_support::run_ov(args, {.home = home.path()});
    }
};

// The failing request's complete URL: the last one the server received.
std::string last_url(const test_support::RawServer& server) {
    const auto requests = server.requests();
    return requests.empty() ? std::string() : server.base_url() + requests.back().target;
}

// `text` with "{url}" replaced by `url` and "{home}" by `home`'s path.
std::string with_failing_url(std::string text, const std::string& url, const RawHome& home) {
    for (const auto& [name, value] :
         {std::pair<std::string, std::string>{"{url}", url}, {"{home}", home.home.path().string()}}) {
        if (const std::size_t at = text.find(name); at != std::string::npos) {
            text.replace(at, name.size(), value);
        }
    }
    return text;
}

TEST(WireBrokenAnswers, AnAnswerCutInsideItsHeadFailsWithItsCause) {
    for (const test_support::CutHead& head : test_support::cut_heads()) {
        for (const RawCommand& command : raw_commands()) {
            SCOPED_TRACE(std::string(head.name) + ", " + command.name);
            std::vector<test_support::RawReply> script = command.before;
            // The update's freshness check comes first, and breaks as well.
            const std::size_t breaking = command.attempts + (command.args.front() == "update" ? 1 : 0);
            script.insert(script.end(), breaking, {.bytes = head.bytes});
            test_support::RawServer server(script);
            const RawHome home(server, command);
            const auto result = home.run(command, server);
            EXPECT_EQ(result.exit_code, 1) << result.err;
            const std::string url = last_url(server);
            std::string expected =
                "Error: " + with_failing_url(command.context, url, home) +
                "\n\nCaused by:\n    0: transport error to " + url +
                ": incomplete answer\n    1: incomplete answer\n    2: the connection closed "
                "before the answer's headers ended\n";
            if (command.change) {
                expected +=
                    "    3: the tracker may have made the change already; check before repeating it\n";
            }
            EXPECT_EQ(result.err, expected);
            EXPECT_EQ(server.requests().size(), command.before.size() + breaking);
        }
    }
}

// An error answer whose body never ends is read only as far as it is shown.
TEST(WireBrokenAnswers, AnEndlessErrorBodyIsCutWhereItIsShown) {
    const std::string shown = std::string(4096, 'e') + "\u2026 (more than 4096 bytes)";
    for (const RawCommand& command : raw_commands()) {
        if (command.name == std::string_view("read") || command.name == std::string_view("JSON change")) {
            continue;
        }
        SCOPED_TRACE(command.name);
        std::vector<test_support::RawReply> script = command.before;
        if (command.args.front() == "update") {
            script.push_back({.bytes = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"});
        }
        script.push_back({.bytes = "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n\r\n",
                          .repeat = std::string(65536, 'e'),
                          .repeat_bytes = std::size_t{64} << 20});
        test_support::RawServer server(script);
        const RawHome home(server, command);
        const auto result = home.run(command, server);
        EXPECT_EQ(result.exit_code, 1) << result.err.substr(0, 300);
        const std::string url = last_url(server);
        EXPECT_EQ(result.err, "Error: " + with_failing_url(command.status_context, url, home) +
                                  "\n\nCaused by:\n    HTTP 404 from " + url + ": " + shown + "\n");
        EXPECT_EQ(server.requests().size(), script.size());
    }
}

}  // namespace
