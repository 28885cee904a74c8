#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <support/skip.hpp>
#include <thread>

#include <support/skip.hpp>
#include "tracker_session.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t k_t0 = 1700000000000;  // 2023-11-14 22:13 UTC

const std::string k_attachment_fields = "fields=id,name,url,size,mimeType,created,author(login,fullName)";
// The list is a collection, read from its first page on.
const std::string k_first_page = "&$top=100&$skip=0";
const std::string k_list_a1 = "GET /api/issues/A-1/attachments?" + k_attachment_fields + k_first_page;
const std::string k_upload_a1 = "POST /api/issues/A-1/attachments?" + k_attachment_fields;

// A-1 holds two attachments, A-2 none.
fake::Json attachment_seed() {
    fake::Json seed = fake::Json::parse(R"({
      "users": [{"id": "1-1", "login": "alice", "fullName": "Alice Archer"}],
      "projects": [{"id": "0-1", "shortName": "A", "name": "Alpha"}],
      "issues": [
        {"idReadable": "A-1", "summary": "First", "attachments": [
          {"id": "8-1", "name": "notes.txt", "content": "hello notes", "author": "alice", "created": 1700000000000},
          {"id": "8-2", "name": "big.bin", "content": "", "author": "alice", "created": 1700003600000}
        ]},
        {"idReadable": "A-2", "summary": "Second"}
      ]
    })");
    seed["tokens"] = {{std::string(fake::k_token), "alice"}};
    // 1536 bytes, shown as 1.50 KB.
    seed["issues"][0]["attachments"][1]["content"] = std::string(1536, 'b');
    return seed;
}

// `ov --config <file> args...` run in `cwd`.
test_support::RunResult run_in(const TrackerSession& session, const fs::path& cwd,
                               const std::vector<std::string>& args) {
    std::vector<std::string> full{"--config", session.config_file().string()};
    full.insert(full.end(), args.begin(), args.end());
    return test_support::run_ov(full, {.home = session.home.path(), .cwd = cwd});
}

// The names of the entries of `dir`.
// The download url the tracker gives attachment `index` of A-1.
std::string download_url(const TrackerSession& session, std::size_t index) {
    fake::Json list = fake::Json::parse(test_support::run_ov({"--config", session.config_file().string(),
                                                              "issue", "attachment", "list", "A-1", "--json"},
                                                             {.home = session.home.path()})
                                            .out);
    return list.at(index).at("url").get<std::string>();
}

TEST(IssueAttachmentList, ShowsATableJsonOrTheEmptyLine) {
    TrackerSession session(attachment_seed());
    const std::string table =
        "+-----+-----------+---------+------------------+\n"
        "| ID  | NAME      | SIZE    | CREATED          |\n"
        "+==============================================+\n"
        "| 8-1 | notes.txt | 11 B    | 2023-11-14 22:13 |\n"
        "|-----+-----------+---------+------------------|\n"
        "| 8-2 | big.bin   | 1.50 KB | 2023-11-14 23:13 |\n"
        "+-----+-----------+---------+------------------+\n";
    const std::string list_a2 = "GET /api/issues/A-2/attachments?" + k_attachment_fields + k_first_page;
    const std::string url1 = download_url(session, 0);
    const std::string url2 = download_url(session, 1);
    const ChangeCase cases[] = {
        {"table", {"issue", "attachment", "list", "A-1"}, 0, table, "", {k_list_a1}},
        {"quiet and dry-run change nothing",
         {"-q", "--dry-run", "issue", "attachment", "list", "A-1"},
         0,
         table,
         "",
         {k_list_a1}},
        {"none", {"issue", "attachment", "list", "A-2"}, 0, "No attachments on A-2.\n", "", {list_a2}},
        {"none, json", {"issue", "attachment", "list", "A-2", "--json"}, 0, "[]\n", "", {list_a2}},
        {"json",
         {"-q", "issue", "attachment", "list", "A-1", "--json"},
         0,
         "[\n  {\n    \"id\": \"8-1\",\n    \"name\": \"notes.txt\",\n    \"url\": \"" + url1 +
             "\",\n    \"size\": 11,\n    \"mimeType\": \"text/plain\",\n    \"created\": 1700000000000,\n"
             "    \"author\": {\n      \"login\": \"alice\",\n      \"fullName\": \"Alice Archer\"\n    }\n  "
             "},\n"
             "  {\n    \"id\": \"8-2\",\n    \"name\": \"big.bin\",\n    \"url\": \"" +
             url2 +
             "\",\n    \"size\": 1536,\n    \"mimeType\": \"application/octet-stream\",\n"
             "    \"created\": 1700003600000,\n    \"author\": {\n      \"login\": \"alice\",\n"
             "      \"fullName\": \"Alice Archer\"\n    }\n  }\n]\n",
         "",
         {k_list_a1}},
    };
    for (const ChangeCase& c : cases) {
        expect_change(session, c);
    }
    expect_change(session,
                  {"unknown issue",
                   {"issue", "attachment", "list", "A-9"},
                   1,
                   "",
                   "Error: list attachments\n\nCaused by:\n    HTTP 404 from " + session.tracker.base_url() +
                       "/api/issues/A-9/attachments?" + k_attachment_fields + k_first_page +
                       ": {\"error\":\"Not Found\",\"error_description\":\"Issue with id A-9 not found\"}\n",
                   {"GET /api/issues/A-9/attachments?" + k_attachment_fields + k_first_page}});
}

TEST(IssueAttachmentAdd, UploadsTheFileAsOnePartNamedFileUnderItsLastComponent) {
    TrackerSession session(attachment_seed());
    const fs::path file = session.home / "sub" / "data.bin";
    std::string bytes = "line\r\nzero:";
    bytes.push_back('\0');
    bytes += std::string(300000, 'x');  // more than one read of the file
    test_support::write_file(file, bytes);

    session.tracker.clear_requests();
    auto result = session.run({"issue", "attachment", "add", "A-1", file.string()});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "Attached data.bin to A-1.\n");
    const auto requests = session.tracker.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method + " " + requests[0].target, k_upload_a1);
    EXPECT_TRUE(
        requests[0].header("Content-Type").value_or("").starts_with("multipart/form-data; boundary="));
    ASSERT_EQ(requests[0].files.size(), 1u);
    EXPECT_EQ(requests[0].files[0].name, "file");
    EXPECT_EQ(requests[0].files[0].filename, "data.bin");
    EXPECT_EQ(requests[0].files[0].content, bytes);
    const auto a1 = session.tracker.issue("A-1");
    ASSERT_TRUE(a1.has_value());
    EXPECT_EQ(a1->at("attachments").size(), 3u);

    expect_change(
        session,
        {"quiet", {"-q", "issue", "attachment", "add", "A-1", file.string()}, 0, "", "", {k_upload_a1}});
    expect_change(session, {"dry run sends nothing",
                            {"--dry-run", "issue", "attachment", "add", "A-1", file.string()},
                            0,
                            "DRY-RUN: would attach " + file.string() + " to A-1.\n",
                            "",
                            {}});
    expect_change(session, {"dry run, quiet",
                            {"-q", "--dry-run", "issue", "attachment", "add", "A-1", file.string()},
                            0,
                            "",
                            "",
                            {}});
    expect_change(session,
                  {"an unknown issue: sent once",
                   {"issue", "attachment", "add", "A-9", file.string()},
                   1,
                   "",
                   "Error: upload " + file.string() + "\n\nCaused by:\n    HTTP 404 from " +
                       session.tracker.base_url() + "/api/issues/A-9/attachments?" + k_attachment_fields +
                       ": {\"error\":\"Not Found\",\"error_description\":\"Issue with id A-9 not found\"}\n",
                   {"POST /api/issues/A-9/attachments?" + k_attachment_fields}});
}

// The kernel's files are regular files whose size is not their length:
// /proc's say 0 bytes, /sys's a page. What they hold is sent all the same.
TEST(IssueAttachmentAdd, SendsWhatAFileHoldsWhateverItsSizeSays) {
    struct KernelFile {
        const char* name;
        fs::path path;
    };
    const KernelFile files[] = {
        {"a /proc file, sized 0", "/proc/sys/kernel/ostype"},
        {"a /sys file, sized a page", "/sys/class/net/lo/address"},
    };
    for (const KernelFile& file : files) {
        SCOPED_TRACE(file.name);
        std::error_code ec;
        if (!fs::is_regular_file(file.path, ec)) {
            continue;  // a machine without /sys mounted
        }
        std::ifstream in(file.path, std::ios::binary);
        const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_FALSE(content.empty());
        TrackerSession session(attachment_seed());
        session.tracker.clear_requests();
        auto result = session.run({"issue", "attachment", "add", "A-1", file.path.string()});
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, "Attached " + file.path.filename().string() + " to A-1.\n");
        const auto requests = session.tracker.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method + " " + requests[0].target, k_upload_a1);
        ASSERT_EQ(requests[0].files.size(), 1u);
        EXPECT_EQ(requests[0].files[0].content, content);
    }
}

TEST(IssueAttachmentAdd, RefusesWhatIsNoReadableRegularFileBeforeSending) {
    TrackerSession session(attachment_seed());
    const fs::path dir = session.home / "folder";
    fs::create_directories(dir);
    const fs::path missing = session.home / "missing.txt";
    const fs::path through_file = session.config_file() / "x";
    const ChangeCase cases[] = {
        {"a directory",
         {"issue", "attachment", "add", "A-1", dir.string()},
         1,
         "",
         "Error: " + dir.string() + " is not a regular file\n",
         {}},
        {"a directory, dry run",
         {"--dry-run", "issue", "attachment", "add", "A-1", dir.string()},
         1,
         "",
         "Error: " + dir.string() + " is not a regular file\n",
         {}},
        // What the system says of a path that names nothing.
        {"a missing path",
         {"issue", "attachment", "add", "A-1", missing.string()},
         1,
         "",
         "Error: read " + missing.string() + "\n\nCaused by:\n    No such file or directory\n",
         {}},
        {"a missing path, dry run",
         {"--dry-run", "issue", "attachment", "add", "A-1", missing.string()},
         1,
         "",
         "Error: read " + missing.string() + "\n\nCaused by:\n    No such file or directory\n",
         {}},
        {"a path through a file",
         {"issue", "attachment", "add", "A-1", through_file.string()},
         1,
         "",
         "Error: read " + through_file.string() + "\n\nCaused by:\n    " +
             (test_support::windows_run() ? "No such file or directory" : "Not a directory") + "\n",
         {}},
        // A regular file that even root cannot read: the first bytes of the
        // process's own memory are never mapped.
        {"a regular file whose read fails",
         {"issue", "attachment", "add", "A-1", "/proc/self/mem"},
         1,
         "",
         "Error: upload /proc/self/mem\n\nCaused by:\n    read /proc/self/mem: Input/output error\n",
         {}},
    };
    for (const ChangeCase& c : cases) {
        expect_change(session, c);
    }
    session.configure({.token = ""});
    expect_change(session, {"the client comes first",
                            {"issue", "attachment", "add", "A-1", dir.string()},
                            1,
                            "",
                            "Error: url and token must be set; run 'ov auth login --base-url <url>'\n",
                            {}});
}

TEST(IssueAttachmentGet, WritesTheNamedAttachmentWhereAsked) {
    TrackerSession session(attachment_seed());
    const std::string url = download_url(session, 0);
    const std::string download = "GET " + url;
    const fs::path cwd = session.home / "work";
    fs::create_directories(cwd / "out");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string text;
        fs::path written;  // relative to cwd
    };
    const Case cases[] = {
        {"into the current directory under its name",
         {"issue", "attachment", "get", "A-1", "notes.txt"},
         "Saved notes.txt (11 bytes) to notes.txt.\n",
         "notes.txt"},
        {"an existing file is overwritten",
         {"issue", "attachment", "get", "A-1", "notes.txt"},
         "Saved notes.txt (11 bytes) to notes.txt.\n",
         "notes.txt"},
        {"--output exactly as typed",
         {"issue", "attachment", "get", "A-1", "notes.txt", "--output", "out/copy.txt"},
         "Saved notes.txt (11 bytes) to out/copy.txt.\n",
         "out/copy.txt"},
        {"quiet and dry-run still write and report",
         {"-q", "--dry-run", "issue", "attachment", "get", "A-1", "notes.txt", "--output", "out/dry.txt"},
         "Saved notes.txt (11 bytes) to out/dry.txt.\n",
         "out/dry.txt"},
    };
    test_support::write_file(cwd / "notes.txt", "an older and longer text");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.tracker.clear_requests();
        auto result = run_in(session, cwd, c.args);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, c.text);
        EXPECT_EQ(test_support::read_file(cwd / c.written), "hello notes");
        EXPECT_EQ(session.sent(), (std::vector<std::string>{k_list_a1, download}));
    }
    EXPECT_EQ(test_support::entry_names(cwd), (std::set<std::string>{"notes.txt", "out"}));
    EXPECT_EQ(test_support::entry_names(cwd / "out"), (std::set<std::string>{"copy.txt", "dry.txt"}));
}

TEST(IssueAttachmentGet, AFailedDownloadLeavesTheExistingFileAndNoPartialOne) {
    TrackerSession session(attachment_seed());
    const std::string url = download_url(session, 1);
    const std::string path = url.substr(0, url.find('?'));
    const fs::path cwd = session.home / "work";
    test_support::write_file(cwd / "big.bin", "keep me");
    struct Case {
        const char* name;
        fake::Canned answer;
        std::string error;
        std::vector<std::string> sent;
    };
    const std::string full_url = session.tracker.base_url() + url;
    const Case cases[] = {
        {"the connection drops midway",
         fake::truncated(200, std::string(700, 'b')),
         "Error: download " + url + "\n\nCaused by:\n    0: transport error to " + full_url +
             ": Transferred a partial file\n    1: Transferred a partial file\n"
             "    2: transfer closed with 716 bytes remaining to read\n",
         {k_list_a1, "GET " + url}},
        {"the tracker refuses",
         fake::respond(403, "forbidden"),
         "Error: download " + url + "\n\nCaused by:\n    HTTP 403 from " + full_url + ": forbidden\n",
         {k_list_a1, "GET " + url}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.tracker.clear_requests();
        session.tracker.script("GET", path, {c.answer});
        auto result = run_in(session, cwd, {"issue", "attachment", "get", "A-1", "big.bin"});
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.out, "");
        // The transport failure's own causes are the library's words.
        EXPECT_EQ(result.err, c.error);
        EXPECT_EQ(session.sent(), c.sent);
        EXPECT_EQ(test_support::read_file(cwd / "big.bin"), "keep me");
        EXPECT_EQ(test_support::entry_names(cwd), (std::set<std::string>{"big.bin"}));
    }
}

// The names in `dir` once they are `expected`, or after 10 seconds. Under Wine
// a file marked for deletion goes when the Wine server closes the handles of
// the ended process, which may be a moment after its exit is seen.
std::set<std::string> settled_entry_names(const fs::path& dir, const std::set<std::string>& expected) {
    std::set<std::string> names = test_support::entry_names(dir);
    for (int waited = 0; test_support::windows_run() && names != expected && waited < 500; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        names = test_support::entry_names(dir);
    }
    return names;
}

// Answer A-1's attachment list with one attachment of the tracker's choosing:
// called `name`, downloaded from `url` (a record without one when it is
// empty), `size` bytes long; at `prefix` + "/api/...", for a tracker under a
// path.
void serve_as(TrackerSession& session, const std::string& name, const std::string& url,
              std::int64_t size = 11, const std::string& prefix = "") {
    fake::Json attachment = {{"id", "8-1"}, {"name", name}, {"size", size}, {"created", k_t0}};
    if (!url.empty()) {
        attachment["url"] = url;
    }
    session.tracker.script("GET", prefix + "/api/issues/A-1/attachments",
                           {fake::respond_json(200, fake::Json::array({attachment}))});
}

TEST(IssueAttachmentGet, RefusesNamesUrlsAndDestinationsThatLeadElsewhere) {
    TrackerSession session(attachment_seed());
    const std::string url = download_url(session, 0);
    const fs::path cwd = session.home / "work" / "inner";
    fs::create_directories(cwd / "dir");
    // How the program names a file it puts into "dir".
    const auto in_dir = [](const std::string& name) {
        return std::string(test_support::windows_run() ? "dir\\" : "dir/") + name;
    };
    struct Case {
        const char* name;
        std::string tracker_name;
        std::string tracker_url;
        std::vector<std::string> args;
        std::string err;  // empty: success
        std::string out;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {"a name with \"..\" is written as its last component",
         "../x",
         url,
         {"issue", "attachment", "get", "A-1", "../x"},
         "",
         "Saved ../x (11 bytes) to x.\n",
         {k_list_a1, "GET " + url}},
        {"a name with a directory is written as its last component",
         "a/b",
         url,
         {"issue", "attachment", "get", "A-1", "a/b"},
         "",
         "Saved a/b (11 bytes) to b.\n",
         {k_list_a1, "GET " + url}},
        {"a name without a last component",
         "a/..",
         url,
         {"issue", "attachment", "get", "A-1", "a/.."},
         "Error: attachment name `a/..` names no file to save to; pass --output <path>\n",
         "",
         {k_list_a1}},
        {"a name of one dot",
         ".",
         url,
         {"issue", "attachment", "get", "A-1", "."},
         "Error: attachment name `.` names no file to save to; pass --output <path>\n",
         "",
         {k_list_a1}},
        {"such a name with --output",
         "..",
         url,
         {"issue", "attachment", "get", "A-1", "..", "--output", "up.txt"},
         "",
         "Saved .. (11 bytes) to up.txt.\n",
         {k_list_a1, "GET " + url}},
        {"a url that makes the base URL a user name",
         "n.txt",
         "@evil.example/x",
         {"issue", "attachment", "get", "A-1", "n.txt"},
         "Error: download @evil.example/x\n\nCaused by:\n    refusing to download `@evil.example/x`: it "
         "leads away "
         "from the tracker's scheme, host and port\n",
         "",
         {k_list_a1}},
        {"a url that names another host",
         "n.txt",
         "//evil.example/x",
         {"issue", "attachment", "get", "A-1", "n.txt"},
         "Error: download //evil.example/x\n\nCaused by:\n    refusing to download `//evil.example/x`: it "
         "leads "
         "away from the tracker's scheme, host and port\n",
         "",
         {k_list_a1}},
        {"a name that differs only in case",
         "notes.txt",
         url,
         {"issue", "attachment", "get", "A-1", "NOTES.txt"},
         "Error: no attachment named `NOTES.txt` on A-1\n",
         "",
         {k_list_a1}},
        {"--output naming a directory: the file goes into it under its name",
         "notes.txt",
         url,
         {"issue", "attachment", "get", "A-1", "notes.txt", "--output", "dir"},
         "",
         "Saved notes.txt (11 bytes) to " + in_dir("notes.txt") + ".\n",
         {k_list_a1, "GET " + url}},
        {"into a directory, only the name's last component",
         "../y",
         url,
         {"issue", "attachment", "get", "A-1", "../y", "--output", "dir"},
         "",
         "Saved ../y (11 bytes) to " + in_dir("y") + ".\n",
         {k_list_a1, "GET " + url}},
        {"into a directory, a name without a last component",
         "a/..",
         url,
         {"issue", "attachment", "get", "A-1", "a/..", "--output", "dir"},
         "Error: attachment name `a/..` names no file to save to; pass --output <path>\n",
         "",
         {k_list_a1}},
        {"--output in a directory that does not exist",
         "notes.txt",
         url,
         {"issue", "attachment", "get", "A-1", "notes.txt", "--output", "nope/f.txt"},
         "Error: write nope/f.txt\n\nCaused by:\n    directory nope does not exist\n",
         "",
         {k_list_a1}},
        {"--output naming a directory that does not exist",
         "notes.txt",
         url,
         {"issue", "attachment", "get", "A-1", "notes.txt", "--output", "downloads/"},
         "Error: write downloads/\n\nCaused by:\n    directory downloads does not exist\n",
         "",
         {k_list_a1}},
        // A url that names no file would fetch the tracker's home page.
        {"no url",
         "n.txt",
         "",
         {"issue", "attachment", "get", "A-1", "n.txt"},
         "Error: attachment n.txt has no download url\n",
         "",
         {k_list_a1}},
        {"a url of a query alone",
         "n.txt",
         "?x",
         {"issue", "attachment", "get", "A-1", "n.txt"},
         "Error: attachment n.txt has no download url\n",
         "",
         {k_list_a1}},
        {"a url of the root",
         "n.txt",
         "/",
         {"issue", "attachment", "get", "A-1", "n.txt", "--output", "dir"},
         "Error: attachment n.txt has no download url\n",
         "",
         {k_list_a1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.tracker.clear_requests();
        session.tracker.clear_scripts();
        serve_as(session, c.tracker_name, c.tracker_url);
        auto result = run_in(session, cwd, c.args);
        EXPECT_EQ(result.exit_code, c.err.empty() ? 0 : 1);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(session.sent(), c.sent);
    }
    EXPECT_EQ(test_support::entry_names(cwd), (std::set<std::string>{"b", "dir", "up.txt", "x"}));
    EXPECT_EQ(test_support::entry_names(cwd / "dir"), (std::set<std::string>{"notes.txt", "y"}));
    EXPECT_EQ(test_support::read_file(cwd / "dir" / "notes.txt"), "hello notes");
    EXPECT_EQ(test_support::entry_names(cwd.parent_path()), std::set<std::string>{"inner"});
}

// The listing says how long the file is. A download that goes on past that
// (a tracker or something in its way gone wrong, sending without end) is
// stopped there, whatever its Content-Length says, is not tried again, and
// leaves nothing behind: no partial file, an existing one as it was.
TEST(IssueAttachmentGet, StopsADownloadLongerThanItsListedSize) {
    TrackerSession session(attachment_seed());
    const std::string url = download_url(session, 0);  // notes.txt, listed as 11 bytes
    const std::string path = url.substr(0, url.find('?'));
    const test_support::TempDir cwd;
    test_support::write_file(cwd / "notes.txt", "keep me");
    struct Case {
        const char* name;
        fake::Canned answer;
    };
    const Case cases[] = {
        {"one byte more", fake::respond(200, "hello notes!")},
        {"a Content-Length far above it", fake::generated(200, std::size_t{8} << 20, "0123456789")},
        {"chunks of no announced length", fake::generated_chunked(200, std::size_t{8} << 20, "0123456789")},
    };
    for (const Case& c : cases) {
        for (const std::string output : {"notes.txt", "new.txt"}) {
            SCOPED_TRACE(std::string(c.name) + ", into " + output);
            session.tracker.clear_requests();
            session.tracker.script("GET", path, {c.answer});
            auto result = run_in(session, cwd.path(),
                                 {"issue", "attachment", "get", "A-1", "notes.txt", "--output", output});
            EXPECT_EQ(result.exit_code, 1);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, "Error: download " + url +
                                      "\n\nCaused by:\n    the download is longer than the attachment's "
                                      "listed size of 11 bytes\n");
            EXPECT_EQ(session.sent(), (std::vector<std::string>{k_list_a1, "GET " + url}));
            EXPECT_EQ(settled_entry_names(cwd.path(), {"notes.txt"}), std::set<std::string>{"notes.txt"});
            EXPECT_EQ(test_support::read_file(cwd / "notes.txt"), "keep me");
        }
    }
}

// A tracker installed under a path (https://host/youtrack) gives download
// urls that hold that path; one at the root of its host gives urls without.
// Either way the file comes from the tracker's own path, and only a whole
// segment counts as that path.
TEST(IssueAttachmentGet, DownloadsFromUnderTheTrackersPath) {
    TrackerSession session(attachment_seed());
    const test_support::TempDir cwd;
    struct Case {
        const char* name;
        std::string base_path;  // of the configured url
        std::string url;        // as the tracker gives it
        std::string requested;
    };
    const Case cases[] = {
        {"at the root, a url of the root", "", "/api/files/8-1?sign=s", "/api/files/8-1?sign=s"},
        {"at the root, a url under a path", "", "/youtrack/api/files/8-1?sign=s",
         "/youtrack/api/files/8-1?sign=s"},
        {"under a path, a url that holds it", "/youtrack", "/youtrack/api/files/8-1?sign=s",
         "/youtrack/api/files/8-1?sign=s"},
        {"under a path, a url without it", "/youtrack", "/api/files/8-1?sign=s",
         "/youtrack/api/files/8-1?sign=s"},
        {"under a path, a url that begins with its letters", "/youtrack", "/youtrackx/api/files/8-1",
         "/youtrack/youtrackx/api/files/8-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.configure({.url = session.tracker.base_url() + c.base_path});
        session.tracker.clear_requests();
        session.tracker.clear_scripts();
        serve_as(session, "notes.txt", c.url, 11, c.base_path);
        session.tracker.script("GET", c.requested.substr(0, c.requested.find('?')),
                               {fake::respond(200, "hello notes")});
        auto result = run_in(session, cwd.path(),
                             {"issue", "attachment", "get", "A-1", "notes.txt", "--output", "out.txt"});
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, "Saved notes.txt (11 bytes) to out.txt.\n");
        EXPECT_EQ(session.sent(),
                  (std::vector<std::string>{"GET " + c.base_path + "/api/issues/A-1/attachments?" +
                                                k_attachment_fields + k_first_page,
                                            "GET " + c.requested}));
        EXPECT_EQ(test_support::read_file(cwd / "out.txt"), "hello notes");
    }
}

// On Windows "NUL", "con.txt" and the like name devices in every directory:
// written there, the tracker's bytes would vanish or reach the console while
// the command reported them saved. Windows also drops a trailing dot or space
// (so "a.txt." would be saved as "a.txt") and refuses reserved characters and
// controls, which would fail only once downloaded, without a hint. Elsewhere
// all of these are names like any other.
TEST(IssueAttachmentGet, ANameWindowsRefusesOrChangesIsNoFileToSaveToThere) {
    TrackerSession session(attachment_seed());
    const std::string url = download_url(session, 0);
    const test_support::TempDir cwd;
    fs::create_directories(cwd / "dir");
    const bool windows = test_support::windows_run();
    struct Case {
        std::string name;
        bool into_dir;  // with --output dir
    };
    const Case cases[] = {
        {"NUL", false},       {"con.txt", false},  {"../aux", true},    {"COM\u00b9", false},
        {"conin$", false},    {"a.txt.", false},   {"a.txt ", true},    {" ", false},
        {"q?.txt", false},    {"a<b>.txt", false}, {"pipe|.txt", true}, {"say \"hi\"", false},
        {"tab\there", false}, {"star*", false},
    };
    std::set<std::string> in_cwd{"dir"};
    std::set<std::string> in_dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.tracker.clear_requests();
        session.tracker.clear_scripts();
        serve_as(session, c.name, url);
        std::vector<std::string> args{"issue", "attachment", "get", "A-1", c.name};
        if (c.into_dir) {
            args.insert(args.end(), {"--output", "dir"});
        }
        auto result = run_in(session, cwd.path(), args);
        if (windows) {
            EXPECT_EQ(result.exit_code, 1);
            EXPECT_EQ(result.err, "Error: attachment name `" + c.name +
                                      "` names no file to save to; pass --output <path>\n");
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(session.sent(), std::vector<std::string>{k_list_a1});
            continue;
        }
        const std::string last = fs::path(c.name).filename().string();
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.out,
                  "Saved " + c.name + " (11 bytes) to " + (c.into_dir ? "dir/" + last : last) + ".\n");
        EXPECT_EQ(session.sent(), (std::vector<std::string>{k_list_a1, "GET " + url}));
        (c.into_dir ? in_dir : in_cwd).insert(last);
    }
    EXPECT_EQ(test_support::entry_names(cwd.path()), in_cwd);
    EXPECT_EQ(test_support::entry_names(cwd / "dir"), in_dir);
}

struct stat stat_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

// The process's file mode creation mask, set for as long as the object lives.
class Umask {
  public:
    explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;
    ~Umask() { ::umask(saved_); }

  private:
    mode_t saved_;
};

// A device or a pipe is written as it is: replacing it with a plain file
// would turn /dev/null into one for everybody (as root), or fail for want
// of a new file in /dev (as anyone else).
TEST(IssueAttachmentGet, WritesDevicesAndPipesInPlace) {
    TrackerSession session(attachment_seed());
    const std::string download = "GET " + download_url(session, 0);
    const fs::path cwd = session.home / "work";
    fs::create_directories(cwd);
    struct Case {
        std::string name;
        fs::path output;
        std::string shown;
        std::string out;  // before the Saved line
    };
    std::vector<Case> cases;
    if (test_support::windows_run()) {
        cases.push_back({"the null device", "NUL", "NUL", ""});
        cases.push_back({"the null device by another name", "nul.txt", "nul.txt", ""});
    } else {
        // As root, private copies of /dev/null and /dev/stdout: a fault that
        // replaced the machine's own would take them from everybody.
        // (A root that may not make a device node does without that case.)
        std::optional<fs::path> null_device = "/dev/null";
        fs::path standard_output = "/dev/stdout";
        if (::geteuid() == 0) {
            null_device.reset();
            if (::mknod((cwd / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) {
                null_device = cwd / "null";
            }
            fs::create_symlink("/proc/self/fd/1", cwd / "stdout");
            standard_output = cwd / "stdout";
        }
        ASSERT_EQ(::mkfifo((cwd / "pipe").c_str(), 0600), 0);
        if (null_device) {
            cases.push_back({"a null device", *null_device, null_device->string(), ""});
        }
        cases.push_back({"a pipe", cwd / "pipe", (cwd / "pipe").string(), ""});
        cases.push_back({"standard output", standard_output, standard_output.string(), "hello notes"});
    }
    const std::set<std::string> names = test_support::entry_names(cwd);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pipe's reading end is open before the run, so that the bytes
        // wait in it.
        const int reader =
            c.name == "a pipe" ? ::open(c.output.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        session.tracker.clear_requests();
        auto result = run_in(
            session, cwd, {"issue", "attachment", "get", "A-1", "notes.txt", "--output", c.output.string()});
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, c.out + "Saved notes.txt (11 bytes) to " + c.shown + ".\n");
        EXPECT_EQ(session.sent(), (std::vector<std::string>{k_list_a1, download}));
        if (reader >= 0) {
            char buffer[64] = {};
            const ssize_t got = ::read(reader, buffer, sizeof buffer);
            ::close(reader);
            EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(got, 0))),
                      "hello notes");
        }
        if (!test_support::windows_run()) {
            struct stat after {};
            ASSERT_EQ(::lstat(c.output.c_str(), &after), 0);
            EXPECT_TRUE(S_ISCHR(after.st_mode) || S_ISFIFO(after.st_mode) || S_ISLNK(after.st_mode));
        }
    }
    EXPECT_EQ(test_support::entry_names(cwd), names);
}

// A file the user may not write is refused before anything is downloaded,
// as a plain write would be, even where its directory would take a new file.
// A writable file in a directory that takes no new file is written in place.
// Run as nobody when the suite runs as root, who may write anywhere.
TEST(IssueAttachmentGet, KeepsToWhatTheUserMayWrite) {
    OV_LINUX_RUN_ONLY(
        "the files the user may not write need a run as nobody, and Wine runs as the owner of its prefix, "
        "root here");
    TrackerSession session(attachment_seed());
    const std::string download = "GET " + download_url(session, 0);
    fs::permissions(session.home.path(), fs::perms(0755));
    const fs::path open_dir = session.home / "open";
    const fs::path closed_dir = session.home / "closed";
    test_support::write_file(open_dir / "read-only.txt", "keep me");
    test_support::write_file(closed_dir / "writable.txt", "an older and longer text");
    fs::permissions(open_dir, fs::perms(0777));
    fs::permissions(open_dir / "read-only.txt", fs::perms(0444));
    fs::permissions(closed_dir / "writable.txt", fs::perms(0666));
    fs::permissions(closed_dir, fs::perms(0555));
    test_support::RunOptions options{.home = session.home.path(), .cwd = session.home.path()};
    if (::geteuid() == 0) {
        options.uid = 65534;
    }
    const auto get = [&](const fs::path& output) {
        session.tracker.clear_requests();
        return test_support::run_ov({"--config", session.config_file().string(), "issue", "attachment", "get",
                                     "A-1", "notes.txt", "--output", output.string()},
                                    options);
    };

    const auto refused = get(open_dir / "read-only.txt");
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "Error: write " + (open_dir / "read-only.txt").string() +
                               "\n\nCaused by:\n    Permission denied\n");
    EXPECT_EQ(session.sent(), std::vector<std::string>{k_list_a1});
    EXPECT_EQ(test_support::read_file(open_dir / "read-only.txt"), "keep me");
    EXPECT_EQ(test_support::entry_names(open_dir), std::set<std::string>{"read-only.txt"});

    const ino_t inode = stat_of(closed_dir / "writable.txt").st_ino;
    const auto rewritten = get(closed_dir / "writable.txt");
    EXPECT_EQ(rewritten.exit_code, 0) << rewritten.err;
    EXPECT_EQ(rewritten.out,
              "Saved notes.txt (11 bytes) to " + (closed_dir / "writable.txt").string() + ".\n");
    EXPECT_EQ(session.sent(), (std::vector<std::string>{k_list_a1, download}));
    EXPECT_EQ(test_support::read_file(closed_dir / "writable.txt"), "hello notes");
    EXPECT_EQ(stat_of(closed_dir / "writable.txt").st_ino, inode);
    EXPECT_EQ(stat_of(closed_dir / "writable.txt").st_mode & 07777, 0666U);
    EXPECT_EQ(test_support::entry_names(closed_dir), std::set<std::string>{"writable.txt"});
    fs::permissions(closed_dir, fs::perms(0755));
}

// A file that can only be rewritten in place (a writable file in a directory
// that takes no new file) is written only once the whole download is there,
// so a download cut short leaves it as it was. Meanwhile the bytes wait in a
// scratch file of the temporary directory, gone afterwards, also where that
// directory's file system has no unnamed files. Run as nobody when the suite
// runs as root, who may write anywhere.
TEST(IssueAttachmentGet, AFileRewrittenInPlaceIsWrittenOnlyOnceTheDownloadIsWhole) {
    OV_LINUX_RUN_ONLY("a directory that takes no new file, by permission bits, and the run as nobody");
    TrackerSession session(attachment_seed());
    const std::string url = download_url(session, 0);
    const std::string path = url.substr(0, url.find('?'));
    fs::permissions(session.home.path(), fs::perms(0755));
    const fs::path closed_dir = session.home / "closed";
    const fs::path target = closed_dir / "writable.txt";
    const fs::path scratch = session.home / "tmp";
    const std::string old_text = "an older and longer text";
    test_support::write_file(target, old_text);
    fs::create_directories(scratch);
    fs::permissions(scratch, fs::perms(0777));
    fs::permissions(target, fs::perms(0666));
    fs::permissions(closed_dir, fs::perms(0555));
    const ino_t inode = stat_of(target).st_ino;
    struct Case {
        const char* name;
        std::optional<fake::Canned> answer;  // none: the tracker's own
        std::string err;                     // empty: success
        std::string content;
    };
    const std::string full_url = session.tracker.base_url() + url;
    const Case cases[] = {
        {"cut short", fake::truncated(200, "hello"),
         "Error: download " + url + "\n\nCaused by:\n    0: transport error to " + full_url +
             ": Transferred a partial file\n    1: Transferred a partial file\n"
             "    2: transfer closed with 21 bytes remaining to read\n",
         old_text},
        {"longer than listed", fake::respond(200, "hello notes, and more"),
         "Error: download " + url +
             "\n\nCaused by:\n    the download is longer than the attachment's listed size of 11 bytes\n",
         old_text},
        {"whole", std::nullopt, "", "hello notes"},
    };
    for (const bool unnamed : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) +
                         (unnamed ? ", with unnamed files" : ", without unnamed files"));
            test_support::write_file(target, old_text);
            session.tracker.clear_requests();
            session.tracker.clear_scripts();
            if (c.answer) {
                session.tracker.script("GET", path, {*c.answer});
            }
            test_support::RunOptions options{.env = {{"TMPDIR", scratch.string()}},
                                             .home = session.home.path(),
                                             .cwd = session.home.path(),
                                             .no_unnamed_files = !unnamed};
            if (::geteuid() == 0) {
                options.uid = 65534;
            }
            auto result =
                test_support::run_ov({"--config", session.config_file().string(), "issue", "attachment",
                                      "get", "A-1", "notes.txt", "--output", target.string()},
                                     options);
            EXPECT_EQ(result.exit_code, c.err.empty() ? 0 : 1);
            EXPECT_EQ(result.err, c.err);
            EXPECT_EQ(result.out,
                      c.err.empty() ? "Saved notes.txt (11 bytes) to " + target.string() + ".\n" : "");
            EXPECT_EQ(session.sent(), (std::vector<std::string>{k_list_a1, "GET " + url}));
            EXPECT_EQ(test_support::read_file(target), c.content);
            EXPECT_EQ(stat_of(target).st_ino, inode);
            EXPECT_EQ(test_support::entry_names(closed_dir), std::set<std::string>{"writable.txt"});
            EXPECT_EQ(test_support::entry_names(scratch), std::set<std::string>{});
        }
    }
    fs::permissions(closed_dir, fs::perms(0755));
}

// A new file gets the usual bits (0666 less the umask) and a replaced one
// keeps its own, also where the file system has no unnamed temporary files
// and the new version is a named file until it is complete.
TEST(IssueAttachmentGet, ANewFileGetsTheUsualModeAndAReplacedOneKeepsItsOwn) {
    OV_LINUX_RUN_ONLY(
        "POSIX permission bits and a file system without unnamed files (the owner-only ACL of Windows has a "
        "unit test)");
    TrackerSession session(attachment_seed());
    const Umask mask(022);
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "with unnamed files" : "without unnamed files");
        const test_support::TempDir cwd;
        test_support::write_file(cwd / "kept.txt", "old");
        fs::permissions(cwd / "kept.txt", fs::perms(0640));
        for (const auto& [name, mode] : {std::pair{"new.txt", 0644U}, std::pair{"kept.txt", 0640U}}) {
            SCOPED_TRACE(name);
            auto result = test_support::run_ov(
                {"--config", session.config_file().string(), "issue", "attachment", "get", "A-1", "notes.txt",
                 "--output", name},
                {.home = session.home.path(), .cwd = cwd.path(), .no_unnamed_files = !unnamed});
            EXPECT_EQ(result.exit_code, 0) << result.err;
            EXPECT_EQ(test_support::read_file(cwd / name), "hello notes");
            EXPECT_EQ(stat_of(cwd / name).st_mode & 07777, mode);
        }
        EXPECT_EQ(test_support::entry_names(cwd.path()), (std::set<std::string>{"kept.txt", "new.txt"}));
    }
}

// Ctrl-C or SIGTERM while the download is held open: an existing file stays
// as it was and no partial file is left, also where the new version has a
// name of its own until it is complete.
TEST(IssueAttachmentGet, AnInterruptedDownloadLeavesNothingBehind) {
    for (const int number : {SIGINT, SIGTERM}) {
        for (const bool unnamed : {true, false}) {
            for (const std::string output : {"big.bin", "new.bin"}) {
                SCOPED_TRACE(std::string(number == SIGINT ? "SIGINT" : "SIGTERM") +
                             (unnamed ? ", with unnamed files, " : ", without unnamed files, ") + output);
                // A tracker of its own each time: the held download keeps
                // one of its threads until it stops.
                TrackerSession session(attachment_seed());
                const std::string url = download_url(session, 1);
                const std::string path = url.substr(0, url.find('?'));
                session.tracker.clear_requests();
                session.tracker.script("GET", path, {fake::pass_to_model(std::chrono::minutes(10))});
                const test_support::TempDir cwd;
                test_support::write_file(cwd / "big.bin", "keep me");
                test_support::RunOptions options{.home = session.home.path(), .cwd = cwd.path()};
                options.signal_when = test_support::RunOptions::SignalWhen{
                    number, [&] {
                        for (const fake::RecordedRequest& request : session.tracker.requests()) {
                            if (request.method == "GET" && request.path == path) {
                                return true;
                            }
                        }
                        return false;
                    }};
                options.no_unnamed_files = !unnamed;
                auto result =
                    test_support::run_ov({"--config", session.config_file().string(), "issue", "attachment",
                                          "get", "A-1", "big.bin", "--output", output},
                                         options);
                EXPECT_FALSE(result.timed_out);
                if (!test_support::windows_run()) {
                    EXPECT_EQ(result.signal, number) << result.err;
                }
                EXPECT_EQ(result.out, "");
                EXPECT_EQ(settled_entry_names(cwd.path(), {"big.bin"}), std::set<std::string>{"big.bin"});
                EXPECT_EQ(test_support::read_file(cwd / "big.bin"), "keep me");
            }
        }
    }
}

// Any name the file system takes can be saved, and one it does not take
// fails before the download.
TEST(IssueAttachmentGet, SavesAnyNameTheFileSystemTakes) {
    TrackerSession session(attachment_seed());
    const std::string url = download_url(session, 0);
    const std::string longest = std::string(251, 'n') + ".txt";
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "with unnamed files" : "without unnamed files");
        const test_support::TempDir cwd;
        session.tracker.clear_requests();
        session.tracker.clear_scripts();
        serve_as(session, longest, url);
        auto result = test_support::run_ov(
            {"--config", session.config_file().string(), "issue", "attachment", "get", "A-1", longest},
            {.home = session.home.path(), .cwd = cwd.path(), .no_unnamed_files = !unnamed});
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.out, "Saved " + longest + " (11 bytes) to " + longest + ".\n");
        EXPECT_EQ(session.sent(), (std::vector<std::string>{k_list_a1, "GET " + url}));
        EXPECT_EQ(test_support::read_file(cwd / longest), "hello notes");
        EXPECT_EQ(test_support::entry_names(cwd.path()), std::set<std::string>{longest});
    }
    if (test_support::windows_run()) {
        return;  // Wine's error text for a name too long is its own
    }
    const std::string too_long = longest + "x";
    const test_support::TempDir cwd;
    session.tracker.clear_requests();
    session.tracker.clear_scripts();
    serve_as(session, too_long, url);
    auto result = test_support::run_ov(
        {"--config", session.config_file().string(), "issue", "attachment", "get", "A-1", too_long},
        {.home = session.home.path(), .cwd = cwd.path()});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "Error: write " + too_long + "\n\nCaused by:\n    File name too long\n");
    EXPECT_EQ(session.sent(), std::vector<std::string>{k_list_a1});
    EXPECT_EQ(test_support::entry_names(cwd.path()), std::set<std::string>{});
}

TEST(IssueAttachmentRemove, DeletesByIdWithoutLookingItUp) {
    TrackerSession session(attachment_seed());
    const std::string remove = "DELETE /api/issues/A-1/attachments/8-2";
    const ChangeCase cases[] = {
        {"dry run",
         {"--dry-run", "issue", "attachment", "remove", "A-1", "8-2"},
         0,
         "DRY-RUN: would remove attachment 8-2 from A-1.\n",
         "",
         {}},
        {"dry run, quiet", {"-q", "--dry-run", "issue", "attachment", "remove", "A-1", "8-2"}, 0, "", "", {}},
        {"remove",
         {"issue", "attachment", "remove", "A-1", "8-2"},
         0,
         "Removed attachment 8-2 from A-1.\n",
         "",
         {remove}},
        {"quiet",
         {"-q", "issue", "attachment", "remove", "A-1", "8-1"},
         0,
         "",
         "",
         {"DELETE /api/issues/A-1/attachments/8-1"}},
    };
    for (const ChangeCase& c : cases) {
        expect_change(session, c);
    }
    EXPECT_EQ(session.tracker.issue("A-1")->at("attachments").size(), 0u);
    expect_change(
        session,
        {"already gone: sent once",
         {"issue", "attachment", "remove", "A-1", "8 2"},
         1,
         "",
         "Error: delete attachment 8 2\n\nCaused by:\n    HTTP 404 from " + session.tracker.base_url() +
             "/api/issues/A-1/attachments/8%202: " +
             "{\"error\":\"Not Found\",\"error_description\":\"Attachment with id 8 2 not found\"}\n",
         {"DELETE /api/issues/A-1/attachments/8%202"}});
}

// An id of dots is one path segment like any other: were it sent as a dot
// segment, the path would step up to the issue and delete that instead.
TEST(IssueAttachmentRemove, AnIdOfDotsStaysOneSegment) {
    TrackerSession session(attachment_seed());
    const auto not_found = [&](const std::string& id, const std::string& sent) {
        return "Error: delete attachment " + id + "\n\nCaused by:\n    HTTP 404 from " +
               session.tracker.base_url() + "/api/issues/A-1/attachments/" + sent +
               ": {\"error\":\"Not Found\",\"error_description\":\"Attachment with id " + id +
               " not found\"}\n";
    };
    const ChangeCase cases[] = {
        {"one dot",
         {"issue", "attachment", "remove", "A-1", "."},
         1,
         "",
         not_found(".", "%2E"),
         {"DELETE /api/issues/A-1/attachments/%2E"}},
        {"two dots",
         {"issue", "attachment", "remove", "A-1", ".."},
         1,
         "",
         not_found("..", "%2E%2E"),
         {"DELETE /api/issues/A-1/attachments/%2E%2E"}},
    };
    for (const ChangeCase& c : cases) {
        expect_change(session, c);
    }
    EXPECT_TRUE(session.tracker.issue("A-1").has_value());
}

}  // namespace
