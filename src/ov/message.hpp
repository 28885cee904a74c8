#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The parts of an HTTP exchange that the tracker's requests and the plain
// ones share: bodies, where a streamed body goes, a file sent as a part,
// header fields.
namespace ov::client {

// Bytes of a response body are held in a std::string.
using Bytes = std::string;

// Takes the body of a successful streamed answer piece by piece, in order;
// returning false abandons the request.
using BodySink = std::function<bool(std::string_view piece)>;

// A file sent as the one part of a multipart/form-data body, read while it
// is sent rather than held in memory. No content type is set for the part.
struct StreamedPart {
    std::string name;
    std::string file_name;
    std::uint64_t size = 0;  // the bytes `read_at` will provide
    // Copy the bytes from `offset` on into `buffer`: the count copied (0 only
    // at the end), or nullopt when reading failed, which abandons the request.
    std::function<std::optional<std::size_t>(std::uint64_t offset, std::span<char> buffer)> read_at;
};

// One header field of an answer.
struct HeaderField {
    std::string name;   // as sent
    std::string value;  // without the surrounding spaces and tabs, bytes as sent
};

// The value of the first field of `fields` called `name` (any case).
std::optional<std::string> header_value(const std::vector<HeaderField>& fields, std::string_view name);

// Ends a transfer handle of the HTTP library (see ov/curl_transfer.hpp).
struct HandleDeleter {
    void operator()(void* handle) const;
};

// A transfer handle of the HTTP library, which keeps the connections of its
// transfers open for the next one where the server allows it.
using TransferHandle = std::unique_ptr<void, HandleDeleter>;

}  // namespace ov::client
