#include <fmt/format.h>

#include <ov/api.hpp>
#include <ov/api/detail.hpp>
#include <ov/output.hpp>
#include <support/log.hpp>

namespace ov::api {

namespace {

constexpr std::string_view k_issue_sprint_fields = "/sprints?fields=id,name,isCurrent,start,finish,archived";
constexpr std::string_view k_inspect_issue_fields =
    "?fields=idReadable,summary,description,"
    "customFields(name,value(login,fullName,presentation,name,minutes))";
constexpr std::string_view k_inspect_comment_fields =
    "/comments?fields=id,created,updated,text,author(login,fullName)";
constexpr std::string_view k_inspect_work_item_fields =
    "/timeTracking/workItems?fields=id,date,duration(minutes,presentation),author(login,fullName),text";
constexpr std::string_view k_inspect_link_fields =
    "/links?fields=linkType(name,localizedName,sourceToTarget,targetToSource,directed),"
    "issues(idReadable,summary)";

// A search's issue read straight into a ListedIssue, with or without its
// values: one full Issue at a time, dropped as soon as it is listed.
template <FieldValues values>
struct ListedRead {
    models::ListedIssue issue;

    static models::ParseResult<ListedRead> deserialize(models::Reader& reader) {
        OV_TRY_ASSIGN(const auto issue, models::Issue::deserialize(reader));
        return ListedRead{output::listed_issue(issue, values)};
    }
};

template <FieldValues values>
std::string_view element_id(const ListedRead<values>& read) {
    return read.issue.idReadable();
}

void give_sprints(models::Issue& issue, std::vector<models::Sprint> sprints) {
    issue.sprints = std::move(sprints);
}
template <FieldValues values>
void give_sprints(ListedRead<values>& read, const std::vector<models::Sprint>& sprints) {
    read.issue = models::with_sprints(read.issue, sprints);
}

// Give every issue its sprints, one request after the other. A failed
// look-up must not lose the search: the issue is left without sprints.
template <class Record>
void attach_sprints(const client::Client& client, std::vector<Record>& issues) {
    using detail::element_id;
    for (Record& issue : issues) {
        // The same projection as every other sprint read: the JSON forms of
        // list and search write every field of a sprint.
        auto sprints = list_issue_sprints(client, element_id(issue));
        if (sprints) {
            give_sprints(issue, std::move(*sprints));
            continue;
        }
        give_sprints(issue, {});
        support::log::warn(
            k_log_target, "could not fetch sprints for issue; continuing",
            {{"issue", std::string(element_id(issue))}, {"error", to_string(sprints.error())}});
    }
}

// The path of the issue search with `paging` ("&$top=…&$skip=…" or nothing) appended.
std::string search_path(std::string_view query, std::string_view paging) {
    return fmt::format("/api/issues?fields={}&query={}{}", k_issue_list_fields,
                       client::encode_component(query), paging);
}

std::string paging_part(std::optional<std::uint32_t> top, std::optional<std::uint32_t> skip) {
    std::string paging;
    if (top) {
        paging += fmt::format("&$top={}", *top);
    }
    if (skip) {
        paging += fmt::format("&$skip={}", *skip);
    }
    return paging;
}

template <class Record>
ApiResult<std::vector<Record>> search_with_sprints(const client::Client& client, std::string_view query,
                                                   std::string_view paging) {
    auto issues = detail::get<std::vector<Record>>(client, search_path(query, paging));
    if (!issues) {
        return issues;
    }
    attach_sprints(client, *issues);
    return issues;
}

template <class Record>
ApiResult<std::vector<Record>> search_all(const client::Client& client, std::string_view query,
                                          std::uint32_t page_size, std::uint32_t first_skip) {
    auto issues = detail::get_all_pages<Record>(
        client, search_path(query, ""), page_size, first_skip,
        [&](std::vector<Record>& page, std::uint32_t skip) {
            attach_sprints(client, page);
            if (support::log::enabled(support::log::Level::info, k_log_target)) {
                support::log::info(k_log_target, "fetched issue page",
                                   {{"skip", std::to_string(skip)},
                                    {"page_size", std::to_string(page_size)},
                                    {"page_len", std::to_string(page.size())}});
            }
        });
    if (issues && support::log::enabled(support::log::Level::info, k_log_target)) {
        support::log::info(k_log_target, "issue search complete",
                           {{"total", std::to_string(issues->size())}});
    }
    return issues;
}

// The issues held by their ListedRead, handed over.
template <FieldValues values>
ApiResult<std::vector<models::ListedIssue>> unwrap(ApiResult<std::vector<ListedRead<values>>> read) {
    OV_TRY_ASSIGN(auto records, std::move(read));
    std::vector<models::ListedIssue> issues;
    issues.reserve(records.size());
    for (ListedRead<values>& element : records) {
        issues.push_back(std::move(element.issue));
    }
    return issues;
}

// The work items of an inspection, read with their ids (by which paging
// tells one page from the next), which the report leaves out.
ApiResult<std::vector<models::WorkItem>> inspect_work_items(const client::Client& client,
                                                            std::string_view issue_id) {
    OV_TRY_ASSIGN(auto read, detail::get_all_pages<models::WorkItemFull>(
                                 client, detail::issue_path(issue_id, k_inspect_work_item_fields)));
    std::vector<models::WorkItem> items;
    items.reserve(read.size());
    for (models::WorkItemFull& item : read) {
        items.push_back({item.date, std::move(item.duration), std::move(item.author), std::move(item.text)});
    }
    return items;
}

// Read one secondary section of an inspection into `into`; a failure adds
// "{section}: {error}" to the warnings and leaves the section empty.
template <class T, class E>
void take_section(std::expected<std::vector<T>, E> section, std::string_view name, std::vector<T>& into,
                  std::vector<std::string>& warnings) {
    if (section) {
        into = std::move(*section);
    } else {
        warnings.push_back(fmt::format("{}: {}", name, to_string(section.error())));
    }
}

}  // namespace

ApiResult<std::vector<models::Issue>> fetch_issues_page(const client::Client& client, std::string_view query,
                                                        std::optional<std::uint32_t> top,
                                                        std::optional<std::uint32_t> skip) {
    return search_with_sprints<models::Issue>(client, query, paging_part(top, skip));
}

ApiResult<std::vector<models::Issue>> fetch_issues(const client::Client& client, std::string_view query) {
    return search_with_sprints<models::Issue>(client, query, "");
}

ApiResult<std::vector<models::Issue>> fetch_issues_all(const client::Client& client, std::string_view query,
                                                       std::uint32_t page_size) {
    return search_all<models::Issue>(client, query, page_size, 0);
}

ApiResult<std::vector<models::ListedIssue>> fetch_listed_issues_page(const client::Client& client,
                                                                     std::string_view query,
                                                                     std::optional<std::uint32_t> top,
                                                                     std::optional<std::uint32_t> skip,
                                                                     FieldValues values) {
    const std::string paging = paging_part(top, skip);
    if (values == FieldValues::keep) {
        return unwrap(search_with_sprints<ListedRead<FieldValues::keep>>(client, query, paging));
    }
    return unwrap(search_with_sprints<ListedRead<FieldValues::drop>>(client, query, paging));
}

ApiResult<std::vector<models::ListedIssue>> fetch_listed_issues_all(const client::Client& client,
                                                                    std::string_view query,
                                                                    std::uint32_t page_size,
                                                                    std::uint32_t first_skip,
                                                                    FieldValues values) {
    if (values == FieldValues::keep) {
        return unwrap(search_all<ListedRead<FieldValues::keep>>(client, query, page_size, first_skip));
    }
    return unwrap(search_all<ListedRead<FieldValues::drop>>(client, query, page_size, first_skip));
}

ApiResult<std::vector<models::Sprint>> list_issue_sprints(const client::Client& client,
                                                          std::string_view issue_id) {
    return detail::get_all_pages<models::Sprint>(client, detail::issue_path(issue_id, k_issue_sprint_fields));
}

ApiResult<std::vector<models::Attachment>> list_attachments(const client::Client& client,
                                                            std::string_view issue_id) {
    return detail::get_all_pages<models::Attachment>(
        client,
        detail::issue_path(issue_id,
                           "/attachments?fields=id,name,url,size,mimeType,created,author(login,fullName)"));
}

ApiResult<models::IssueInspect> inspect_issue(const client::Client& client, std::string_view issue_id) {
    // Every request uses the id as given, not the idReadable the tracker returns.
    models::IssueInspect report;
    OV_TRY_ASSIGN(report.issue,
                  detail::get<models::Issue>(client, detail::issue_path(issue_id, k_inspect_issue_fields)));
    take_section(detail::get_all_pages<models::IssueComment>(
                     client, detail::issue_path(issue_id, k_inspect_comment_fields)),
                 "comments", report.comments, report.warnings);
    take_section(inspect_work_items(client, issue_id), "work items", report.workItems, report.warnings);
    take_section(list_issue_sprints(client, issue_id), "sprints", report.sprints, report.warnings);
    take_section(
        detail::get_all_pages<models::IssueLink>(client, detail::issue_path(issue_id, k_inspect_link_fields)),
        "links", report.links, report.warnings);
    return report;
}

}  // namespace ov::api
