#pragma once

// Plumbing shared by the endpoint files; not part of the ov::api interface.

#include <cstdint>
#include <optional>
#include <ov/api/error.hpp>
#include <ov/client.hpp>
#include <ov/decoding.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov::api {
std::optional<std::uint64_t> next_page_skip(std::uint32_t skip, std::uint32_t page_size,
                                            std::size_t page_len);
}  // namespace ov::api

namespace ov::api::detail {

// GET `path` and decode it as T, the client's failure becoming ApiError::Client.
template <class T>
ApiResult<T> get(const client::Client& client, const std::string& path) {
    auto value = client.get_json<T>(path);
    if (!value) {
        return std::unexpected(ApiError(std::move(value).error()));
    }
    return std::move(*value);
}

// `offset` as a `$skip` value, or Invalid when it no longer fits.
ApiResult<std::uint32_t> checked_skip(std::uint64_t offset);

// The page size of every collection read in pages.
inline constexpr std::uint32_t k_page_size = 100;

// Invalid "the tracker sent the same page again at $skip={skip} of {url}; it
// does not seem to honour $skip": ends a read whose pages would never end.
ApiError repeated_page(std::uint32_t skip, std::string_view url);

// Every element of the collection at `path` (which already holds a query,
// such as "?fields=…"), read one page of k_page_size after the other with
// "&$top=…&$skip=…" appended, until a page is shorter than that or empty.
// A full page whose body repeats the page before it is an error, not a loop.
// The projection in `path` must hold a field that tells elements apart (an
// id): two pages of elements alike would otherwise look like a repeat.
template <class T>
ApiResult<std::vector<T>> get_all_pages(const client::Client& client, std::string_view path) {
    std::vector<T> all;
    std::string previous;
    std::uint32_t skip = 0;
    while (true) {
        std::string url = client.base_url + std::string(path) + "&$top=" + std::to_string(k_page_size) +
                          "&$skip=" + std::to_string(skip);
        auto bytes = client.get_with_retry(url, "application/json");
        if (!bytes) {
            return std::unexpected(ApiError(std::move(bytes).error()));
        }
        if (skip != 0 && *bytes == previous) {
            return std::unexpected(repeated_page(skip, url));
        }
        auto page = client::decode_response<std::vector<T>>(url, *bytes);
        if (!page) {
            return std::unexpected(ApiError(std::move(page).error()));
        }
        const std::size_t page_len = page->size();
        all.insert(all.end(), std::make_move_iterator(page->begin()), std::make_move_iterator(page->end()));
        auto next = next_page_skip(skip, k_page_size, page_len);
        if (!next) {
            return all;
        }
        auto next_skip = checked_skip(*next);
        if (!next_skip) {
            return std::unexpected(std::move(next_skip).error());
        }
        skip = *next_skip;
        previous = std::move(*bytes);
    }
}

// "/api/issues/{issue_id}{rest}" with the id percent-encoded; `rest` is
// appended as written.
std::string issue_path(std::string_view issue_id, std::string_view rest);

}  // namespace ov::api::detail
