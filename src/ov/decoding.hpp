#pragma once

// Reading the tracker's answers into records: the decoding templates, with
// the whole JSON library and the field tables' readers behind them. For the
// endpoint files (through ov/api/detail.hpp) and the few others that decode
// an answer themselves; everything else sees only the declarations.

#include <ov/client.hpp>
#include <ov/issue_models.hpp>
#include <ov/models.hpp>
#include <string>
#include <string_view>
#include <support/json/record.hpp>
#include <support/url.hpp>
#include <utility>

namespace ov::models {

// Read one whole JSON text as T: a record, a std::vector of records, or an
// untyped nlohmann::ordered_json. Only whitespace may follow the value.
template <class T>
ParseResult<T> from_json(std::string_view bytes) {
    return support::json::parse<T>(bytes);
}

}  // namespace ov::models

namespace ov::client {

// Decode a successful answer from `url` as T.
template <class T>
ClientResult<T> decode_response(std::string url, std::string_view bytes) {
    auto value = ov::models::from_json<T>(bytes);
    if (!value) {
        return std::unexpected(
            ClientError{ClientError::Decode{support::url::without_password(url), std::move(value).error()}});
    }
    return std::move(*value);
}

template <class T>
ClientResult<T> Client::get_json(std::string_view path) const {
    std::string url = base_url + std::string(path);
    OV_TRY_ASSIGN(auto bytes, get_with_retry(url, "application/json"));
    return decode_response<T>(std::move(url), bytes);
}

template <class T>
ClientResult<T> Client::post_json(std::string_view path, const nlohmann::ordered_json& body) const {
    OV_TRY_ASSIGN(auto bytes, post_json_bytes(path, body));
    return decode_response<T>(base_url + std::string(path), bytes);
}

template <class T>
ClientResult<T> Client::post_streamed_json(std::string_view path, const StreamedPart& part) const {
    OV_TRY_ASSIGN(auto bytes, post_streamed_bytes(path, part));
    return decode_response<T>(base_url + std::string(path), bytes);
}

}  // namespace ov::client
