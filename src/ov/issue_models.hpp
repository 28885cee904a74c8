#pragma once

// The tracker's issue records (see ov/models.hpp for the others): a custom
// field holds its value as the tracker sent it, an untyped JSON tree, so
// these need the whole JSON library, and only the files that hold issues
// include them.

#include <nlohmann/json.hpp>
#include <ov/models.hpp>
#include <string>
#include <vector>

namespace ov::models {

struct CustomField {
    std::string name{};
    // Any JSON, held as the tracker sent it (JSON null when missing).
    nlohmann::ordered_json value{};

    static ParseResult<CustomField> deserialize(Reader& reader);
    void serialize(Writer& writer) const;
    bool operator==(const CustomField&) const = default;
};

struct Issue {
    std::string idReadable{};
    std::string summary{};
    std::string description{};
    std::vector<CustomField> customFields{};
    // Left out of the written form when empty.
    std::vector<Sprint> sprints{};

    static ParseResult<Issue> deserialize(Reader& reader);
    void serialize(Writer& writer) const;
    bool operator==(const Issue&) const = default;
};

struct IssueLink {
    IssueLinkType linkType{};
    std::vector<Issue> issues{};

    static ParseResult<IssueLink> deserialize(Reader& reader);
    void serialize(Writer& writer) const;
    bool operator==(const IssueLink&) const = default;
};

// The combined report of one issue; only written, never read.
struct IssueInspect {
    Issue issue{};
    std::vector<IssueComment> comments{};
    std::vector<WorkItem> workItems{};
    std::vector<Sprint> sprints{};
    std::vector<IssueLink> links{};
    std::vector<std::string> warnings{};

    void serialize(Writer& writer) const;
    bool operator==(const IssueInspect&) const = default;
};

}  // namespace ov::models
