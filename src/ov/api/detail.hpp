#pragma once

// Plumbing shared by the endpoint files; not part of the ov::api interface.

#include <cstdint>
#include <ov/api/error.hpp>
#include <ov/client.hpp>
#include <string>
#include <string_view>
#include <utility>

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

// "/api/issues/{issue_id}{rest}" with the id percent-encoded; `rest` is
// appended as written.
std::string issue_path(std::string_view issue_id, std::string_view rest);

// `offset` as a `$skip` value, or Invalid when it no longer fits.
ApiResult<std::uint32_t> checked_skip(std::uint64_t offset);

}  // namespace ov::api::detail
