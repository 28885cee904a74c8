#include <ov/issue_models.hpp>
#include <ov/models.hpp>
#include <support/json/record.hpp>

namespace ov::models {
namespace {

using support::json::field;
using support::json::read_record;
using support::json::record;
using support::json::write_record;
using enum support::json::Rule;

// The tracker's JSON form of every record: key, member, rules. The order is
// the written order and the order of the array form.
// clang-format off
constexpr auto k_user = record<User>("User",
    field("id", &User::id, null_as_empty),
    field("login", &User::login, null_as_empty),
    field("fullName", &User::fullName, null_as_empty),
    field("email", &User::email, null_as_empty),
    field("banned", &User::banned));

constexpr auto k_me = record<Me>("Me",
    field("login", &Me::login, required),
    field("fullName", &Me::fullName));

constexpr auto k_author = record<Author>("Author",
    field("login", &Author::login),
    field("fullName", &Author::fullName));

constexpr auto k_custom_field = record<CustomField>("CustomField",
    field("name", &CustomField::name, required),
    field("value", &CustomField::value));

constexpr auto k_sprint = record<Sprint>("Sprint",
    field("id", &Sprint::id, required),
    field("name", &Sprint::name, required),
    field("isCurrent", &Sprint::isCurrent),
    field("start", &Sprint::start),
    field("finish", &Sprint::finish),
    field("archived", &Sprint::archived));

constexpr auto k_issue = record<Issue>("Issue",
    field("idReadable", &Issue::idReadable, required),
    field("summary", &Issue::summary),
    field("description", &Issue::description, null_as_empty),
    field("customFields", &Issue::customFields),
    field("sprints", &Issue::sprints, omit_when_empty));

constexpr auto k_project = record<Project>("Project",
    field("id", &Project::id, required),
    field("shortName", &Project::shortName, required),
    field("name", &Project::name, null_as_empty),
    field("description", &Project::description, null_as_empty),
    field("archived", &Project::archived),
    field("leader", &Project::leader));

constexpr auto k_agile_board = record<AgileBoard>("AgileBoard",
    field("id", &AgileBoard::id, required),
    field("name", &AgileBoard::name, required));

constexpr auto k_attachment = record<Attachment>("Attachment",
    field("id", &Attachment::id, required),
    field("name", &Attachment::name),
    field("url", &Attachment::url),
    field("size", &Attachment::size),
    field("mimeType", &Attachment::mimeType),
    field("created", &Attachment::created),
    field("author", &Attachment::author));

constexpr auto k_bundle_value = record<BundleValue>("BundleValue",
    field("name", &BundleValue::name, null_as_empty),
    field("description", &BundleValue::description, null_as_empty),
    field("isResolved", &BundleValue::isResolved));

constexpr auto k_issue_comment = record<IssueComment>("IssueComment",
    field("id", &IssueComment::id, required),
    field("created", &IssueComment::created),
    field("updated", &IssueComment::updated),
    field("text", &IssueComment::text),
    field("author", &IssueComment::author));

constexpr auto k_work_duration = record<WorkDuration>("WorkDuration",
    field("minutes", &WorkDuration::minutes),
    field("presentation", &WorkDuration::presentation));

constexpr auto k_work_item = record<WorkItem>("WorkItem",
    field("date", &WorkItem::date),
    field("duration", &WorkItem::duration),
    field("author", &WorkItem::author),
    field("text", &WorkItem::text));

constexpr auto k_work_item_full = record<WorkItemFull>("WorkItemFull",
    field("id", &WorkItemFull::id),
    field("date", &WorkItemFull::date),
    field("duration", &WorkItemFull::duration),
    field("author", &WorkItemFull::author),
    field("text", &WorkItemFull::text));

constexpr auto k_issue_link_type = record<IssueLinkType>("IssueLinkType",
    field("name", &IssueLinkType::name),
    field("localizedName", &IssueLinkType::localizedName),
    field("sourceToTarget", &IssueLinkType::sourceToTarget),
    field("targetToSource", &IssueLinkType::targetToSource),
    field("directed", &IssueLinkType::directed));

constexpr auto k_issue_link = record<IssueLink>("IssueLink",
    field("linkType", &IssueLink::linkType),
    field("issues", &IssueLink::issues));

constexpr auto k_issue_inspect = record<IssueInspect>("IssueInspect",
    field("issue", &IssueInspect::issue),
    field("comments", &IssueInspect::comments),
    field("workItems", &IssueInspect::workItems),
    field("sprints", &IssueInspect::sprints),
    field("links", &IssueInspect::links),
    field("warnings", &IssueInspect::warnings));
// clang-format on

}  // namespace

ParseResult<User> User::deserialize(Reader& reader) { return read_record(reader, k_user); }
ParseResult<Me> Me::deserialize(Reader& reader) { return read_record(reader, k_me); }
void User::serialize(Writer& writer) const { write_record(writer, *this, k_user); }

ParseResult<Author> Author::deserialize(Reader& reader) { return read_record(reader, k_author); }
void Author::serialize(Writer& writer) const { write_record(writer, *this, k_author); }

ParseResult<CustomField> CustomField::deserialize(Reader& reader) {
    return read_record(reader, k_custom_field);
}
void CustomField::serialize(Writer& writer) const { write_record(writer, *this, k_custom_field); }

ParseResult<Sprint> Sprint::deserialize(Reader& reader) { return read_record(reader, k_sprint); }
void Sprint::serialize(Writer& writer) const { write_record(writer, *this, k_sprint); }

ParseResult<Issue> Issue::deserialize(Reader& reader) { return read_record(reader, k_issue); }
void Issue::serialize(Writer& writer) const { write_record(writer, *this, k_issue); }

ParseResult<Project> Project::deserialize(Reader& reader) { return read_record(reader, k_project); }
void Project::serialize(Writer& writer) const { write_record(writer, *this, k_project); }

ParseResult<AgileBoard> AgileBoard::deserialize(Reader& reader) { return read_record(reader, k_agile_board); }
void AgileBoard::serialize(Writer& writer) const { write_record(writer, *this, k_agile_board); }

ParseResult<Attachment> Attachment::deserialize(Reader& reader) { return read_record(reader, k_attachment); }
void Attachment::serialize(Writer& writer) const { write_record(writer, *this, k_attachment); }

ParseResult<BundleValue> BundleValue::deserialize(const nlohmann::ordered_json& value) {
    return support::json::record_from_value(value, k_bundle_value);
}
void BundleValue::serialize(Writer& writer) const { write_record(writer, *this, k_bundle_value); }

ParseResult<IssueComment> IssueComment::deserialize(Reader& reader) {
    return read_record(reader, k_issue_comment);
}
void IssueComment::serialize(Writer& writer) const { write_record(writer, *this, k_issue_comment); }

ParseResult<WorkDuration> WorkDuration::deserialize(Reader& reader) {
    return read_record(reader, k_work_duration);
}
void WorkDuration::serialize(Writer& writer) const { write_record(writer, *this, k_work_duration); }

ParseResult<WorkItem> WorkItem::deserialize(Reader& reader) { return read_record(reader, k_work_item); }
void WorkItem::serialize(Writer& writer) const { write_record(writer, *this, k_work_item); }

ParseResult<WorkItemFull> WorkItemFull::deserialize(Reader& reader) {
    return read_record(reader, k_work_item_full);
}
void WorkItemFull::serialize(Writer& writer) const { write_record(writer, *this, k_work_item_full); }

ParseResult<IssueLinkType> IssueLinkType::deserialize(Reader& reader) {
    return read_record(reader, k_issue_link_type);
}
void IssueLinkType::serialize(Writer& writer) const { write_record(writer, *this, k_issue_link_type); }

ParseResult<IssueLink> IssueLink::deserialize(Reader& reader) { return read_record(reader, k_issue_link); }
void IssueLink::serialize(Writer& writer) const { write_record(writer, *this, k_issue_link); }

void IssueInspect::serialize(Writer& writer) const { write_record(writer, *this, k_issue_inspect); }

nlohmann::ordered_json to_json_value(const User& user) { return support::json::record_value(user, k_user); }
nlohmann::ordered_json to_json_value(const Sprint& sprint) {
    return support::json::record_value(sprint, k_sprint);
}
nlohmann::ordered_json to_json_value(const CustomField& field) {
    return support::json::record_value(field, k_custom_field);
}

}  // namespace ov::models
