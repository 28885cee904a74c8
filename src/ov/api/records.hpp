#pragma once

// Records read only by the work check of ov::api; they have no written form.

#include <cstdint>
#include <string>
#include <support/json/reader.hpp>

namespace ov::api {

struct AssignedIssue {
    std::string idReadable{};
    std::string summary{};

    static support::json::ParseResult<AssignedIssue> deserialize(support::json::Reader& reader);
    bool operator==(const AssignedIssue&) const = default;
};

struct WorkItemDateOnly {
    // Read only to tell one page of items from the next.
    std::string id{};
    std::int64_t date = 0;

    static support::json::ParseResult<WorkItemDateOnly> deserialize(support::json::Reader& reader);
    bool operator==(const WorkItemDateOnly&) const = default;
};

}  // namespace ov::api
