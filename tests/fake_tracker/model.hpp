#pragma once

// The fake tracker's in-memory model: records, seeding, the tracker's JSON
// documents, the query and command languages. Not part of the public API.

#include <cstdint>
#include <fake_tracker/fake_tracker.hpp>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fake::model {

struct User {
    std::string id;
    std::string login;
    std::string full_name;
    std::string email;
    bool banned = false;
};

enum class FieldKind { state, enumeration, user, period, simple, text };

struct BundleValue {
    std::string id;
    std::string name;
    std::string description;
    bool is_resolved = false;
};

// One custom field of a project, as the project's field settings hold it.
struct FieldSetting {
    std::string id;
    std::string name;
    // The settings' "$type", such as "StateProjectCustomField".
    std::string project_type;
    FieldKind kind = FieldKind::simple;
    std::vector<BundleValue> values;
};

struct Project {
    std::string id;
    std::string short_name;
    std::string name;
    std::optional<std::string> description;
    bool archived = false;
    std::string leader;  // login; empty: none
    std::vector<FieldSetting> fields;
};

struct Sprint {
    std::string id;
    std::string name;
    std::optional<std::string> goal;
    std::optional<std::int64_t> start;
    std::optional<std::int64_t> finish;
    bool archived = false;
    bool is_current = false;
};

struct Board {
    std::string id;
    std::string name;
    std::vector<std::string> projects;  // short names
    std::vector<Sprint> sprints;
};

struct LinkType {
    std::string id;
    std::string name;
    std::string source_to_target;
    std::string target_to_source;
    bool directed = false;
};

// A link between two issues (internal ids); for an undirected type the two
// ends are equivalent.
struct Link {
    std::string type_id;
    std::string source;
    std::string target;
};

struct Comment {
    std::string id;
    std::string text;
    std::string author;
    std::int64_t created = 0;
    std::int64_t updated = 0;
};

struct WorkItem {
    std::string id;
    std::string text;
    std::string author;
    std::int64_t date = 0;
    std::int64_t created = 0;
    std::int64_t minutes = 0;
};

struct Attachment {
    std::string id;
    std::string name;
    std::string mime_type;
    std::string content;
    std::string author;
    std::int64_t created = 0;
    std::string sign;
};

struct SprintRef {
    std::string board_id;
    std::string sprint_id;
};

struct Issue {
    std::string id;
    std::string id_readable;
    std::string project;  // short name
    std::int64_t number = 0;
    std::string summary;
    std::optional<std::string> description;
    std::int64_t created = 0;
    std::int64_t updated = 0;
    std::optional<std::int64_t> resolved;
    std::string reporter;
    // By field name: null, a bundle value's name, a login, minutes, or text.
    std::map<std::string, Json> fields;
    std::vector<std::string> tags;
    std::vector<SprintRef> sprints;
    std::vector<Comment> comments;
    std::vector<WorkItem> work_items;
    std::vector<Attachment> attachments;
};

struct Tag {
    std::string id;
    std::string name;
};

struct Model {
    std::optional<std::int64_t> fixed_now;
    std::vector<User> users;
    std::map<std::string, std::string> tokens;  // token -> login
    std::vector<Project> projects;
    std::vector<Board> boards;
    std::vector<LinkType> link_types;
    std::vector<Link> links;
    std::vector<Issue> issues;
    std::vector<Tag> tags;
    std::int64_t next_id = 100;

    std::int64_t now() const;
    // A fresh id "{prefix}-{n}".
    std::string make_id(std::string_view prefix);

    const User* user(std::string_view login) const;
    const Project* project(std::string_view id_or_short_name) const;
    Issue* issue(std::string_view id);
    const Issue* issue(std::string_view id) const;
    Board* board(std::string_view id);
    const FieldSetting* field(const Issue& issue, std::string_view name) const;
    const LinkType* link_type(std::string_view id) const;
};

// Build the model; throws std::invalid_argument on a malformed seed.
Model seed_model(const Json& seed, std::optional<std::int64_t> fixed_now);

// Milliseconds from a seed time: an integer, or "now"/"today" with terms
// like "+3d"; throws std::invalid_argument.
std::int64_t parse_time(const Json& value, std::int64_t now);

// The tracker's display form of a duration ("1d 2h 30m", 8-hour days, 5-day weeks).
std::string period_presentation(std::int64_t minutes);
// Minutes of a duration text such as "45m", "1h 30m", "2d", "1w2d", "90".
std::optional<std::int64_t> parse_period(std::string_view text);

std::string lower(std::string_view text);
bool iequals(std::string_view a, std::string_view b);
std::string percent_decode(std::string_view text, bool plus_is_space);

// A download link's signature, and the type the tracker guesses from a file name.
std::string make_attachment_sign(const std::string& id);
std::string attachment_mime_type(std::string_view name);

// Derived state.
bool is_resolved(const Model& model, const Issue& issue);
// Set `field` of `issue` to a stored value, keeping `resolved` and Spent time in step.
void set_field(Model& model, Issue& issue, const std::string& field, Json value);
void recompute_spent_time(Model& model, Issue& issue);
// The issue-level "$type" of a field, and the other ones the tracker accepts for it.
std::string issue_field_type(const FieldSetting& setting);
bool accepts_issue_field_type(const FieldSetting& setting, std::string_view type);

// The tracker's documents (full objects, "$type" last).
Json user_doc(const User& user);
Json user_doc(const Model& model, std::string_view login);
Json project_doc(const Model& model, const Project& project);
Json field_setting_doc(const FieldSetting& setting);
Json board_doc(const Model& model, const Board& board);
Json sprint_doc(const Board& board, const Sprint& sprint);
Json issue_doc(const Model& model, const Issue& issue);
Json issue_ref_doc(const Issue& issue);
Json comment_doc(const Model& model, const Issue& issue, const Comment& comment);
Json work_item_doc(const Model& model, const Issue& issue, const WorkItem& item);
Json attachment_doc(const Model& model, const Issue& issue, const Attachment& attachment);
Json link_groups_doc(const Model& model, const Issue& issue);
Json issue_sprints_doc(const Model& model, const Issue& issue);

// `fields=` projection.
struct FieldSpec {
    std::string name;
    std::vector<FieldSpec> children;
};
std::vector<FieldSpec> parse_fields(std::string_view text);
Json project_fields(const Json& value, const std::vector<FieldSpec>& specs);

// Search.
std::vector<const Issue*> search(const Model& model, std::string_view query, const User& me);

// Commands: an error description for a 400, or nothing when applied.
std::optional<std::string> apply_command(Model& model, std::string_view command,
                                         const std::vector<std::string>& issue_ids, const User& me);

}  // namespace fake::model
