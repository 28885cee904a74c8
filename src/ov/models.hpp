#pragma once

// The tracker's records as the program reads them from responses and
// writes them in `--json` output. Member names are the tracker's JSON keys;
// times are milliseconds since the Unix epoch (UTC).

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <support/json/error.hpp>
#include <support/json/reader.hpp>
#include <support/json/write.hpp>
#include <support/json/writer.hpp>
#include <vector>

namespace ov::models {

using support::json::ParseResult;
using support::json::Reader;
using support::json::Writer;

// The issue records, in ov/issue_models.hpp: a custom field holds its value
// as an untyped JSON tree, which needs the whole JSON library, so only the
// files that hold issues include them.
struct CustomField;
struct Issue;
struct IssueLink;
struct IssueInspect;

struct User {
    std::string id{};
    std::string login{};
    std::string fullName{};
    std::string email{};
    bool banned = false;

    static ParseResult<User> deserialize(Reader& reader);
    void serialize(Writer& writer) const;
    bool operator==(const User&) const = default;
};

struct Author {
    std::string login{};
    std::string fullName{};

    static ParseResult<Author> deserialize(Reader& reader);
    void serialize(Writer& writer) const;
    bool operator==(const Author&) const = default;
};

struct Sprint {
    std::string id{};
    std::string name{};
    bool isCurrent = false;
    std::int64_t start = 0;
    std::int64_t finish = 0;
    bool archived = false;

    static ParseResult<Sprint> deserialize(Reader& reader);
    void serialize(Writer& writer) const;
    bool operator==(const Sprint&) const = default;
};

struct Project {
    std::string id{};
    std::string shortName{};
    std::string name{};
    std::string description{};
    bool archived = false;
    // Written as null when absent.
    std::optional<User> leader{};

    static ParseResult<Project> deserialize(Reader& reader);
    void serialize(Writer& writer) const;
    bool operator==(const Project&) const = default;
};

struct AgileBoard {
    std::string id{};
    std::string name{};

    static ParseResult<AgileBoard> deserialize(Reader& reader);
    void serialize(Writer& writer) const;
    bool operator==(const AgileBoard&) const = default;
};

struct Attachment {
    std::string id{};
    std::string name{};
    // Download path as the tracker gives it, relative to the base URL.
    std::string url{};
    std::int64_t size = 0;
    std::string mimeType{};
    std::int64_t created = 0;
    Author author{};

    static ParseResult<Attachment> deserialize(Reader& reader);
    void serialize(Writer& writer) const;
    bool operator==(const Attachment&) const = default;
};

// One value of a project's State field; read from an already parsed value.
struct BundleValue {
    std::string name{};
    std::string description{};
    bool isResolved = false;

    // The error carries no position (line 0).
    static ParseResult<BundleValue> deserialize(const nlohmann::ordered_json& value);
    void serialize(Writer& writer) const;
    bool operator==(const BundleValue&) const = default;
};

struct IssueComment {
    std::string id{};
    std::int64_t created = 0;
    std::int64_t updated = 0;
    std::string text{};
    Author author{};

    static ParseResult<IssueComment> deserialize(Reader& reader);
    void serialize(Writer& writer) const;
    bool operator==(const IssueComment&) const = default;
};

struct WorkDuration {
    std::int64_t minutes = 0;
    // The tracker's display form.
    std::string presentation{};

    static ParseResult<WorkDuration> deserialize(Reader& reader);
    void serialize(Writer& writer) const;
    bool operator==(const WorkDuration&) const = default;
};

struct WorkItem {
    std::int64_t date = 0;
    WorkDuration duration{};
    Author author{};
    std::string text{};

    static ParseResult<WorkItem> deserialize(Reader& reader);
    void serialize(Writer& writer) const;
    bool operator==(const WorkItem&) const = default;
};

struct WorkItemFull {
    std::string id{};
    std::int64_t date = 0;
    WorkDuration duration{};
    Author author{};
    std::string text{};

    static ParseResult<WorkItemFull> deserialize(Reader& reader);
    void serialize(Writer& writer) const;
    bool operator==(const WorkItemFull&) const = default;
};

struct IssueLinkType {
    std::string name{};
    std::string localizedName{};
    std::string sourceToTarget{};
    std::string targetToSource{};
    bool directed = false;

    static ParseResult<IssueLinkType> deserialize(Reader& reader);
    void serialize(Writer& writer) const;
    bool operator==(const IssueLinkType&) const = default;
};

// Who a token belongs to: the answer to the token check of `auth login`;
// only read, never written.
struct Me {
    std::string login{};
    // Absent when the key is missing or null.
    std::optional<std::string> fullName{};

    static ParseResult<Me> deserialize(Reader& reader);
    bool operator==(const Me&) const = default;
};

// The same keys, order and values as the written form, as an untyped value
// to place inside a larger document.
nlohmann::ordered_json to_json_value(const User& user);
nlohmann::ordered_json to_json_value(const Sprint& sprint);
nlohmann::ordered_json to_json_value(const CustomField& field);

// Reading records from JSON text (`from_json`) is in ov/decoding.hpp.

// To write a record, a std::vector of records or an untyped value at a
// writer's current nesting depth, use `support::json::write(writer, value)`.

// `value` in the house pretty layout, without a trailing newline.
template <class T>
std::string to_json_text(const T& value) {
    Writer writer;
    support::json::write(writer, value);
    return writer.take();
}

}  // namespace ov::models
