#pragma once

// An in-memory issue tracker speaking the tracker's REST API over HTTP on
// 127.0.0.1, for the end-to-end tests and the demo tracker.
//
//     fake::FakeTracker tracker(fake::fixture("basic"));
//     tracker.start();
//     run ov against tracker.base_url() with the token fake::k_token ...
//     auto sent = tracker.requests();
//     EXPECT_EQ(sent.at(0).path, "/api/issues");
//
// What it answers: every endpoint the client uses (users, projects and their
// field settings, agile boards and sprints, issue search, issue reads, issue
// creation, update and deletion, comments, work items, links, tags, sprint
// moves and field changes through POST /api/commands, attachments with
// multipart upload and download). Answers look like the tracker's: every
// object carries its "$type" (last), the `fields=` projection is applied
// (members asked for but unknown to an object are left out; without
// `fields=` the whole object is sent), collections honour `$top` and `$skip`
// (`Options::default_top` when `$top` is absent, -1 for all;
// `Options::ignore_skip` makes them drop `$skip`, and the options after it
// page in other hostile ways), a missing or
// unknown bearer token gets 401, a banned user's token 403, unknown ids 404,
// invalid bodies and commands 400 with {"error": ..., "error_description": ...}.
// Custom-field updates are checked against the project's field settings: a
// "$type" that does not fit the field, or a value the field does not know,
// gets 400 (so the retry with the discovered type can be exercised).
//
// Search queries: terms are AND-ed; understood are #Unresolved, #Resolved,
// #<tag or value>, `project:`, `for:`, `assignee:` and any custom field name
// (`Type:`, `State:`, `Priority:`) with `me`, `Unassigned`, a word, a {braced
// value} or a comma-separated list of those, `Board <name>: {<sprint>}`,
// `sprint:`, `tag:`, `summary:`, `description:`; free words (and "quoted
// phrases") match an issue id or a substring of summary or description,
// case-insensitively; `sort by:`/`order by:` and what follows are ignored,
// as are attributes that name nothing the tracker knows. Results come in
// creation order (the seed's order, then issues created later).
//
// Commands (POST /api/commands): `<field> <value>` for any enum, state, user
// or period field of the issue's project (`state In Progress`, `priority
// Major`, `type Bug`, `Estimation 2h 30m`), `for <login>`/`for me`/`for
// Unassigned`, `tag <name>` (creates the tag), `untag <name>`/`remove tag
// <name>`, `Board "<board>" "<sprint>"` (moves the issue into that sprint of
// the board) and `remove Board ...`, `<link phrase> <issue id>...` and
// `remove <link phrase> <issue id>...` with the phrases of the link types
// (`relates`, `relates to`, `depends on`, `is required for`, `subtask of`,
// `parent for`, `duplicates`, `is duplicated by`), several in one command.
// A command either applies to every listed issue or (400) to none.
//
// Seed JSON (every member optional unless marked; times are integers in
// milliseconds, or texts "now" / "today" (midnight UTC) followed by terms
// such as "-3d", "+9h", "+30m", "-1w", "+15s"):
//   {"users": [{"login"*, "fullName", "email", "banned", "id"}],
//    "tokens": {"<token>": "<login>", ...},
//    "projects": [{"shortName"*, "name", "description", "archived",
//                  "leader": "<login>", "id",
//                  "fields": [{"name"*, "$type"* (StateProjectCustomField,
//                              EnumProjectCustomField, UserProjectCustomField,
//                              PeriodProjectCustomField, SimpleProjectCustomField, ...),
//                              "values": [{"name"*, "description", "isResolved"}]}]}],
//    "linkTypes": [{"name"*, "sourceToTarget", "targetToSource", "directed"}]
//                 (default: Relates, Depend, Duplicate, Subtask),
//    "boards": [{"name"*, "projects": ["<shortName>"], "id",
//                "sprints": [{"name"*, "start", "finish", "archived", "isCurrent", "goal", "id"}]}],
//    "issues": [{"idReadable"* ("<shortName>-<n>"), "summary", "description" (absent: null),
//                "created", "updated", "reporter": "<login>",
//                "fields": {"State": "Open", "Assignee": "<login>", "Estimation": "4h" or minutes, ...},
//                "tags": ["<name>"],
//                "sprints": [{"board": "<name>", "sprint": "<name>"}] or ["<sprint name>"],
//                "comments": [{"text"*, "author", "created", "updated", "id"}],
//                "workItems": [{"minutes"*, "date", "text", "author", "id"}],
//                "links": [{"type"*: "<link type name>", "target"*: "<idReadable>"}]
//                          (this issue is the link's source),
//                "attachments": [{"name"*, "content" or "contentBase64", "mimeType",
//                                 "author", "created", "id"}]}]}
// A seed that does not fit this shape (unknown login, project or sprint,
// malformed time) makes the constructor throw std::invalid_argument naming
// the problem; this is test scaffolding, and a failing constructor is the
// clearest report a test can get.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fake {

using Json = nlohmann::ordered_json;

// The tokens of the fixtures shipped here: `k_token` authenticates as
// `k_login` in "basic", in `minimal_seed()` and in `generated_seed()`.
inline constexpr std::string_view k_token = "perm:YWxpY2U=.b3Y=.Fake0Token0Alice";
inline constexpr std::string_view k_login = "alice";
// "basic" only: bob's token, and the token of a banned user (answered 403).
inline constexpr std::string_view k_bob_token = "perm:Ym9i.b3Y=.Fake0Token0Bob";
inline constexpr std::string_view k_banned_token = "perm:bWFsbG9yeQ==.b3Y=.Fake0Token0Banned";

struct Header {
    std::string name;
    std::string value;
};

// One part of a multipart/form-data request.
struct FilePart {
    std::string name;
    std::string filename;
    std::string content_type;
    std::string content;
};

// One request as it reached the tracker.
struct RecordedRequest {
    std::string method;
    // The request target exactly as sent: path and query, percent-encoding kept.
    std::string target;
    // `target` before '?'.
    std::string path;
    // `target` after '?' ("" without one).
    std::string query;
    // The request headers. cpp-httplib does not keep their order on the wire:
    // they come sorted by name (case-insensitively), repeated names in the
    // order sent.
    std::vector<Header> headers;
    // The body; empty for multipart requests, whose parts are in `files`.
    std::string body;
    std::vector<FilePart> files;
    // The connection it came on, numbered from 1 in the order of their first
    // request; 0 unless Options::number_connections is set.
    int connection = 0;

    // The first header called `name` (case-insensitive).
    std::optional<std::string> header(std::string_view name) const;
    // The decoded value of the first query parameter whose decoded name is `name`.
    std::optional<std::string> param(std::string_view name) const;
    // The body parsed as JSON (a discarded value when it is not JSON).
    Json json() const;
};

// A canned answer, consumed before the model answers (see FakeTracker::script).
struct Canned {
    enum class Kind {
        // Answer `status`, `body` and `headers`.
        respond,
        // Send the status line and headers with a Content-Length longer than
        // `body`, send `body`, then close the connection.
        truncated,
        // Close the connection without answering.
        drop,
        // Let the model answer as usual (after `delay`).
        model,
        // Answer `status` with a body of `size` bytes, `body` repeated,
        // made while it is sent (so a huge body costs the tracker no memory),
        // announced by its Content-Length.
        generated,
        // The same body sent in chunks, its length announced nowhere.
        generated_chunked,
        // On a connection that carried an earlier request, close it without
        // answering (as a server whose keep-alive ends just then); on a new
        // one let the model answer. Needs Options::number_connections.
        drop_if_reused,
    };
    Kind kind = Kind::respond;
    int status = 200;
    std::string body;
    // Content-Type is application/json unless given here.
    std::vector<Header> headers;
    // Wait this long before answering (cut short by stop()).
    std::chrono::milliseconds delay{0};
    // The body size of a generated answer.
    std::size_t size = 0;
};

// Shorthands for the canned answers.
Canned respond(int status, std::string body = {});
Canned respond_json(int status, const Json& body);
Canned truncated(int status, std::string body);
Canned dropped();
Canned generated(int status, std::size_t size, std::string pattern);
Canned generated_chunked(int status, std::size_t size, std::string pattern);
Canned dropped_if_reused();
Canned pass_to_model(std::chrono::milliseconds delay = std::chrono::milliseconds{0});

struct Options {
    // A fixed clock for the seed's relative times and for new records. When
    // absent, the seed's times are relative to the system clock at
    // construction and new records take the system clock of their moment.
    std::optional<std::int64_t> now_ms;
    // Items per collection answer when `$top` is absent (-1: all), as the
    // real tracker does: a client that forgets to page loses the rest.
    std::int64_t default_top = 42;
    // Answer every collection from its start whatever `$skip` says, like a
    // tracker (or proxy) that drops the parameter, so clients that page must
    // notice the repeated page instead of looping.
    bool ignore_skip = false;
    // When not 0, every collection answer differs in one byte (the whitespace
    // before it) from the answer before it at the same path, as from a
    // tracker that stamps its answers; with `ignore_skip`, the same page
    // again that is not the same bytes. After this many answers at one path
    // the collection there answers [], so a client that does not notice the
    // repeat still ends.
    std::size_t varied_pages = 0;
    // When set, collections answer the `$skip` sent as if it were this of it
    // (after `ignore_skip`): `[](std::int64_t skip) { return skip / 2 % 100; }`
    // is a tracker whose pages overlap and come round again.
    std::function<std::int64_t(std::int64_t)> skip_as{};
    // Every second collection answer at one path lists its elements in
    // reverse order: with `ignore_skip`, the same page again in another order.
    bool reverse_every_second_page = false;
    // When not 0, after this many collection answers at one path the
    // collection there answers [], so a client that would read a tracker of
    // the options above for ever still ends.
    std::size_t answers_per_path = 0;
    // Port to listen on; 0 picks a free one.
    std::uint16_t port = 0;
    // Number the connections requests come on (RecordedRequest::connection),
    // at the cost of a look through the process's sockets for each request.
    bool number_connections = false;
};

class FakeTracker {
  public:
    // Build the model from `seed` (see the seed description above).
    explicit FakeTracker(const Json& seed, Options options = {});
    // Stops the server.
    ~FakeTracker();
    FakeTracker(const FakeTracker&) = delete;
    FakeTracker& operator=(const FakeTracker&) = delete;

    // Listen on 127.0.0.1 and serve on a thread of its own; returns once
    // connections are accepted. Throws std::runtime_error when the port cannot be bound.
    void start();
    // Stop serving; waits for requests in progress. Safe to call twice; a
    // stopped tracker cannot be started again (start() throws std::logic_error).
    void stop();

    std::uint16_t port() const;
    // "http://127.0.0.1:{port}".
    std::string base_url() const;

    // Every request received so far, in arrival order (scripted ones included).
    std::vector<RecordedRequest> requests() const;
    void clear_requests();

    // Queue canned answers for `method` and `path`; the next matching requests
    // take them in order, then the model answers again. `path` is compared
    // with the raw path (percent-encoding as sent); a `path` holding '?' is
    // compared with the whole target instead.
    void script(std::string method, std::string path, std::vector<Canned> responses);
    // Canned answers not yet taken.
    std::size_t pending_scripts() const;
    void clear_scripts();

    // The model's current view of an issue (by readable or internal id), as the
    // tracker would send it without a projection, plus "comments", "workItems",
    // "attachments" and "sprints"; nullopt when there is no such issue.
    std::optional<Json> issue(std::string_view id) const;
    // The readable ids of all issues, in creation order.
    std::vector<std::string> issue_ids() const;
    // The tracker's clock (see Options::now_ms).
    std::int64_t now_ms() const;

    struct State;

  private:
    std::unique_ptr<State> state_;
};

// The fixture tests/fake_tracker/fixtures/<name>.json; throws
// std::invalid_argument when it cannot be read or parsed.
Json fixture(std::string_view name);

// A seed with the user `k_login` (token `k_token`), the project GEN ("0-1")
// with State/Priority/Type/Assignee/Estimation/Spent time fields, and the
// board "GEN Board" with a past, a current and a future sprint; no issues.
Json minimal_seed();

struct GenerateOptions {
    // Project short name; it must be in the seed.
    std::string project = "GEN";
    // Assignee login; empty: the login that `k_token` authenticates as, or the first user.
    std::string assignee;
    // State of every issue; it must be a value of the project's State field.
    std::string state = "Open";
    // When set, each issue is put into this sprint (of any board holding one so named).
    std::optional<std::string> sprint;
};

// Append `count` issues to `seed`, numbered after the project's highest
// issue number, with varied summaries, priorities and types.
void add_generated_issues(Json& seed, std::size_t count, const GenerateOptions& options = {});

// `minimal_seed()` with `count` issues of GEN, all unresolved and assigned to
// `k_login`, so that the default search ("#Unresolved for:me") finds exactly
// `count` issues.
Json generated_seed(std::size_t count);

}  // namespace fake
