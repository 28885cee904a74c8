#pragma once

// Plumbing shared by the endpoint files; not part of the ov::api interface.

#include <concepts>
#include <cstdint>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <ov/api.hpp>
#include <ov/api/error.hpp>
#include <ov/client.hpp>
#include <ov/decoding.hpp>
#include <ov/models.hpp>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ov::api::detail {

// GET `path` and decode it as T, the client's failure becoming ApiError::Client.
template <class T>
ApiResult<T> get(const client::Client& client, const std::string& path) {
    OV_TRY_ASSIGN(T value, client.get_json<T>(path));
    return value;
}

// `offset` as a `$skip` value, or Invalid when it no longer fits.
ApiResult<std::uint32_t> checked_skip(std::uint64_t offset);

// Invalid "the tracker sent the same page again at $skip={skip} of {url}; it
// does not seem to honour $skip": ends a read whose pages would never end.
ApiError repeated_page(std::uint32_t skip, std::string_view url);

// What tells an element of a paged collection from the others: its id, an
// issue's readable id. Only these are remembered across pages, so a tracker
// whose answers differ in some other byte is still seen sending a page again.
template <class T>
    requires requires(const T& element) {
        { element.id } -> std::convertible_to<std::string_view>;
    }
std::string_view element_id(const T& element) {
    return element.id;
}
template <class T>
    requires requires(const T& element) {
        { element.idReadable } -> std::convertible_to<std::string_view>;
    }
std::string_view element_id(const T& element) {
    return element.idReadable;
}
// A link group, which has no id of its own here: its type and its issues.
std::string element_id(const models::IssueLink& link);
// An untyped element: its "id", else the name of its "field" (a project's
// field setting, read without its id), else its whole compact text.
std::string element_id(const nlohmann::ordered_json& element);

// Add the ids of `page` to `seen`; whether the page holds elements and all
// of them were there already. (An empty page ends a read as a short one.)
template <class T>
bool only_seen_before(const std::vector<T>& page, std::unordered_set<std::string>& seen) {
    bool all_seen = true;
    for (const T& element : page) {
        if (seen.emplace(element_id(element)).second) {
            all_seen = false;
        }
    }
    return all_seen && !page.empty();
}

// Every element of the collection at `path` (which already holds a query,
// such as "?fields=…"), read one page of `page_size` after the other from
// the offset `first_skip` on, with "&$top=…&$skip=…" appended, until a page
// is shorter than that or empty. `on_page(page, skip)` sees each page before
// the next one is asked for. A page that holds no element the read has not
// had already (the same page again, in any order, or pages that overlap and
// come round) is the error repeated_page, found before `on_page` sees it: a
// tracker that does not page as asked would otherwise be read for ever. The
// projection in `path` must hold what element_id reads.
template <class T, class OnPage>
ApiResult<std::vector<T>> get_all_pages(const client::Client& client, std::string_view path,
                                        std::uint32_t page_size, std::uint32_t first_skip, OnPage&& on_page) {
    std::vector<T> all;
    std::unordered_set<std::string> seen;
    std::uint32_t skip = first_skip;
    while (true) {
        const std::string page_path =
            std::string(path) + "&$top=" + std::to_string(page_size) + "&$skip=" + std::to_string(skip);
        OV_TRY_ASSIGN(auto page, get<std::vector<T>>(client, page_path));
        if (only_seen_before(page, seen)) {
            return std::unexpected(repeated_page(skip, client.base_url + page_path));
        }
        on_page(page, skip);
        const std::size_t page_len = page.size();
        all.insert(all.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
        auto next = next_page_skip(skip, page_size, page_len);
        if (!next) {
            return all;
        }
        OV_TRY_ASSIGN(skip, checked_skip(*next));
    }
}

// get_all_pages in pages of k_page_size with nothing done per page.
template <class T>
ApiResult<std::vector<T>> get_all_pages(const client::Client& client, std::string_view path) {
    return get_all_pages<T>(client, path, k_page_size, 0, [](const std::vector<T>&, std::uint32_t) {});
}

// "/api/issues/{issue_id}{rest}" with the id percent-encoded; `rest` is
// appended as written.
std::string issue_path(std::string_view issue_id, std::string_view rest);

}  // namespace ov::api::detail
