#pragma once

// The tracker's REST endpoints. Every function sends its requests one after
// the other through the given client (GETs with the client's retries) and
// returns the records read, or the ApiError of the first failure that is not
// explicitly tolerated. Values that go into a path segment or a query value
// are percent-encoded here; callers pass them as the user typed them.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <ov/api/error.hpp>
#include <ov/api/records.hpp>
#include <ov/client.hpp>
#include <ov/listed_issue.hpp>
#include <ov/models.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov::api {

// The log target of the events emitted here.
inline constexpr std::string_view k_log_target = "ov::ov::api";

// --- Users, projects, boards and sprints ---

// The user the token belongs to.
ApiResult<models::User> get_user_me(const client::Client& client);

// The user with `login`.
ApiResult<models::User> get_user(const client::Client& client, std::string_view login);

// At most `top` users, filtered by `query` when it is present and not empty
// (sent untrimmed), in the tracker's order.
ApiResult<std::vector<models::User>> list_users(const client::Client& client, std::uint32_t top,
                                                const std::optional<std::string>& query);

// Every project, in the tracker's order.
//
// Every read of a whole collection here goes page by page ("&$top=100&$skip=…"
// until a shorter page): without $top the tracker sends only its first few
// elements, and says nothing of the rest.
ApiResult<std::vector<models::Project>> list_projects(const client::Client& client);

// The first project whose short name equals `short_name` byte for byte (no
// trimming, no case folding); Invalid when none does
// (ApiProjects.GetMatchesTheShortNameExactlyAndTakesTheFirst).
ApiResult<models::Project> get_project(const client::Client& client, std::string_view short_name);

// Every sprint of the first board named exactly `board_name`; BoardNotFound
// when no board has that name (ApiSprints.BoardIsFoundByItsExactName).
ApiResult<std::vector<models::Sprint>> list_sprints(const client::Client& client,
                                                    std::string_view board_name);

// Every sprint of the board with `board_id`, read in pages of 100.
ApiResult<std::vector<models::Sprint>> fetch_all_sprints(const client::Client& client,
                                                         std::string_view board_id);

// The values of the State field of the project `short_name`, in bundle
// order; empty when the project has no State field with values.
ApiResult<std::vector<models::BundleValue>> list_project_states(const client::Client& client,
                                                                std::string_view short_name);

// The path of the board list, before its paging.
inline constexpr std::string_view k_agile_boards_path = "/api/agiles?fields=id,name";

// Every agile board, in the tracker's order.
ApiResult<std::vector<models::AgileBoard>> list_agile_boards(const client::Client& client);

// --- Issue search and issue reads ---

// The projection of every issue search.
inline constexpr std::string_view k_issue_list_fields =
    "idReadable,summary,customFields(name,value(login,fullName,presentation,name)),assignee(fullName,login)";

// The three searches of full issues are kept for the module's interface;
// unused by the commands, which hold the ListedIssue forms below.

// One page of the issues matching `query` ("$top" and "$skip" sent only when
// given), each with its sprints as `list_issue_sprints` reads them. A failed
// sprint look-up is logged as a warning and leaves that issue without sprints.
ApiResult<std::vector<models::Issue>> fetch_issues_page(const client::Client& client, std::string_view query,
                                                        std::optional<std::uint32_t> top,
                                                        std::optional<std::uint32_t> skip);

// The issues matching `query` in the tracker's default amount (no "$top",
// no "$skip"), each with its sprints.
ApiResult<std::vector<models::Issue>> fetch_issues(const client::Client& client, std::string_view query);

// Every issue matching `query`, read in pages of `page_size` until a page
// comes back shorter than that (or empty), each with its sprints. A page
// holding only issues the search had already (a tracker that ignores $skip,
// or pages that overlap) ends it with an error, before its sprints are
// looked up.
ApiResult<std::vector<models::Issue>> fetch_issues_all(const client::Client& client, std::string_view query,
                                                       std::uint32_t page_size);

// Whether the listed issues keep their custom-field values (ov/listed_issue.hpp).
using models::FieldValues;

// `fetch_issues_page` and `fetch_issues_all`, each issue held as a
// ListedIssue from the moment it is read, with its values only when `values`
// is keep; the pages of `fetch_listed_issues_all` start at `first_skip`.
ApiResult<std::vector<models::ListedIssue>> fetch_listed_issues_page(const client::Client& client,
                                                                     std::string_view query,
                                                                     std::optional<std::uint32_t> top,
                                                                     std::optional<std::uint32_t> skip,
                                                                     FieldValues values);
ApiResult<std::vector<models::ListedIssue>> fetch_listed_issues_all(const client::Client& client,
                                                                    std::string_view query,
                                                                    std::uint32_t page_size,
                                                                    std::uint32_t first_skip,
                                                                    FieldValues values);

// The sprints of the issue `issue_id`.
ApiResult<std::vector<models::Sprint>> list_issue_sprints(const client::Client& client,
                                                          std::string_view issue_id);

// The attachments of the issue `issue_id`.
ApiResult<std::vector<models::Attachment>> list_attachments(const client::Client& client,
                                                            std::string_view issue_id);

// The issue `issue_id` with its comments, work items, sprints and links.
// Only the issue's own read can fail the call; a failed section stays empty
// and adds a warning "{section}: {error}".
ApiResult<models::IssueInspect> inspect_issue(const client::Client& client, std::string_view issue_id);

// Every work item of the issue `issue_id`, in the tracker's order.
ApiResult<std::vector<models::WorkItemFull>> list_work_items(const client::Client& client,
                                                             std::string_view issue_id);

// What `check_work` found, each list in the tracker's order of the issues.
struct WorkCheck {
    // "{idReadable}: {summary}" of the issues without work in the window.
    std::vector<std::string> missing;
    // The idReadable of the issues whose work items could not be read.
    std::vector<std::string> unchecked;
};

// The issues assigned to the token's user that have no work item dated in
// [window_start, window_end). An issue whose work items cannot be read is
// logged as a warning and listed as unchecked: unknown is neither logged
// nor missing.
ApiResult<WorkCheck> check_work(const client::Client& client, std::int64_t window_start,
                                std::int64_t window_end);

// --- Tracker commands ---

// Run the tracker command `command` on the issues `issue_ids`, in that order
// (POST /api/commands, sent once). Nothing is checked: empty texts are sent.
ApiResult<void> apply_command(const client::Client& client, std::string_view command,
                              std::span<const std::string> issue_ids);

// `apply_command` on the one issue `issue_id`.
ApiResult<void> apply_command_one(const client::Client& client, std::string_view issue_id,
                                  std::string_view command);

// Put `issue_ids` into the sprint `sprint_name` of the board `board_name`
// (both sent as given). Nothing is sent for a blank board or sprint name or
// no ids: Invalid, naming the first of those three that is missing
// (SetIssuesSprint.ChecksBoardSprintAndIdsBeforeAnyRequest).
ApiResult<void> set_issues_sprint(const client::Client& client, std::string_view board_name,
                                  std::string_view sprint_name, std::span<const std::string> issue_ids);

// --- Attachments ---

// Upload the file at `path` as a new attachment of `issue_id`, read while it
// is sent; the tracker's records of what it stored. Nothing is sent when the
// file cannot be opened or read, or its last component (the name it is sent
// under) is missing or not UTF-8: Invalid, naming the path.
ApiResult<std::vector<models::Attachment>> upload_attachment(const client::Client& client,
                                                             std::string_view issue_id,
                                                             const std::filesystem::path& path);

// The path, relative to `base_url`, that the attachment url `url` (as the
// tracker gives it) is downloaded from. A tracker installed under a path
// gives urls that hold it ("/youtrack/api/files/7-2?sign=..." under
// "https://host/youtrack"): such a url, one that starts with the base URL's
// path followed by '/', '?', '#' or nothing, is taken from the base URL's
// origin, so without that path; any other is appended as it is. Nothing when
// the url names no file: when what is left of its path (the part before any
// '?' or '#') is empty or "/", which would fetch the tracker's home page.
std::optional<std::string> attachment_download_path(std::string_view base_url, std::string_view url);

// Download the attachment at `url` (as the tracker gives it, resolved by
// attachment_download_path) into `sink`; the number of bytes handed over. A
// `url` that names no file, or that would take the request, and with it the
// token, to another scheme, host or port than the base URL's, is refused
// before anything is sent.
ApiResult<std::uint64_t> download_attachment(const client::Client& client, std::string_view url,
                                             const client::BodySink& sink);

// --- Issue changes ---

// What `create_issue` needs; every text is used as given.
struct CreateIssueRequest {
    std::string project{};  // the project's short name
    std::string summary{};
    std::string description{};  // empty when not given
    std::optional<std::string> issue_type{};
    std::optional<std::string> assignee{};  // a login
};

// Create an issue in the project `request.project` (looked up with
// `get_project`, whose failure is returned) and return it as the tracker
// answers. Nothing is sent for a blank summary or project: Invalid, the
// summary checked first (CreateIssue.ChecksSummaryAndProjectBeforeAnyRequest).
ApiResult<models::Issue> create_issue(const client::Client& client, const CreateIssueRequest& request);

// The "customFields" of a create body: the Type, then the Assignee, each
// only when given and not blank, with the value trimmed.
std::vector<nlohmann::ordered_json> build_create_custom_fields(const CreateIssueRequest& request);

// The path of the top-level field update of `issue_id`, answered with the
// issue (sent by `issue update` itself with Client::post_json).
std::string issue_update_path(std::string_view issue_id);

// Delete the issue `issue_id`.
ApiResult<void> delete_issue(const client::Client& client, std::string_view issue_id);

// Add the comment `text` (sent as given, also when empty) to `issue_id`.
ApiResult<void> add_comment(const client::Client& client, std::string_view issue_id, std::string_view text);

// Log `minutes` with `text` on `issue_id`. Nothing is sent for 0 minutes or
// an empty text (a blank one is sent): Invalid, the minutes checked first
// (AddWorkItem.ChecksMinutesThenTextBeforeAnyRequest).
ApiResult<void> add_work_item(const client::Client& client, std::string_view issue_id, std::uint32_t minutes,
                              std::string_view text);

// Delete the work item `work_id` of `issue_id`.
ApiResult<void> delete_work_item(const client::Client& client, std::string_view issue_id,
                                 std::string_view work_id);

// The steps of a daily sync; 0 minutes and empty texts are steps not wanted.
struct DailySyncRequest {
    std::uint32_t minutes = 0;
    std::string work{};
    std::string comment{};
    std::string state{};
};

// A daily sync that stopped: the steps done before `error`, in order.
struct DailySyncFailure {
    std::vector<std::string> actions;
    ApiError error;
};

// Log the work, add the comment and set the state of `issue_id`, each when
// wanted, in that order, stopping at the first failure; work without a text
// of its own is logged with the comment's. Nothing is sent when no step is
// wanted or the minutes have no text at all (Invalid). On success the action
// text of each step done, in order; on failure those of the steps done
// before it (DailySync.StepsInOrderUntilTheFirstFailure).
std::expected<std::vector<std::string>, DailySyncFailure> daily_sync(const client::Client& client,
                                                                     std::string_view issue_id,
                                                                     const DailySyncRequest& request);

// --- Custom-field updates ---

// Turns a custom field's issue-level type name into a request body.
using FieldBodyBuilder = std::function<nlohmann::ordered_json(std::string_view type)>;

// Set the State field of `issue_id` to the value named `state` (as given).
ApiResult<void> update_state(const client::Client& client, std::string_view issue_id, std::string_view state);

// Set the Estimation field of `issue_id` to `minutes`.
ApiResult<void> update_estimation(const client::Client& client, std::string_view issue_id,
                                  std::uint32_t minutes);

// POST the body built for `default_type` to `path`; only when the tracker
// answers exactly 400, look the field's type up in the issue's project and,
// when one is found that differs from the default, POST once more with it.
// A failed look-up leaves the first 400 as the result.
ApiResult<void> post_with_type_retry(const client::Client& client, std::string_view path,
                                     std::string_view issue_id, std::string_view field_name,
                                     std::string_view default_type, const FieldBodyBuilder& build_body);

// The issue-level type name ("…IssueCustomField") of the first field named
// exactly `field_name` in the project of `issue_id`; absent when it cannot
// be found, for whatever reason.
std::optional<std::string> discover_issue_field_type(const client::Client& client, std::string_view issue_id,
                                                     std::string_view field_name);

// The text before the last '-' of `issue_id` ("A-B-7" gives "A-B"); absent
// without a '-' or when the id starts with its last one.
std::optional<std::string> project_short_from_issue_id(std::string_view issue_id);

// --- Paging ---

// The page size of every collection read in pages, and of the issue search
// of `list` and `search` when they read every page.
inline constexpr std::uint32_t k_page_size = 100;

// The offset of the page after one that held `page_len` items when read at
// `skip` with pages of `page_size`; absent when that page was the last one
// (shorter than a full page, or empty, so a page size of 0 cannot loop).
// The offset is 64-bit: callers reject one that no longer fits `$skip`.
std::optional<std::uint64_t> next_page_skip(std::uint32_t skip, std::uint32_t page_size,
                                            std::size_t page_len);

}  // namespace ov::api
