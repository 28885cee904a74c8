#include <algorithm>

#include <fmt/format.h>

#include <ov/api.hpp>
#include <ov/api/detail.hpp>
#include <support/fs.hpp>
#include <support/platform/file.hpp>
#include <support/unicode.hpp>
#include <support/url.hpp>

namespace ov::api {

namespace {

constexpr std::string_view k_attachment_fields =
    "/attachments?fields=id,name,url,size,mimeType,created,author(login,fullName)";

ApiError read_error(const std::filesystem::path& path, const support::Error& error) {
    return invalid(fmt::format("read {}: {}", support::fs::utf8_of(path), error.message()));
}

// The name the file is sent under: the path's last component.
std::optional<std::string> upload_name(const std::filesystem::path& path) {
    std::string name = support::fs::utf8_of(path.filename());
    if (name.empty() || name == "." || name == ".." || !support::unicode::is_valid_utf8(name)) {
        return std::nullopt;
    }
    return name;
}

// Whether `file` holds less than `size` says, or anything when it says 0
// bytes: the kernel's own files are regular files whose size is not their
// length (those of /proc say 0 bytes, those of /sys a page). A file that
// grows while it is sent is sent as long as it was when it was opened.
support::Result<bool> size_overstated_or_unknown(const support::platform::File& file, std::uint64_t size) {
    char byte = 0;
    const std::span<char> one(&byte, 1);
    OV_TRY_ASSIGN(const std::size_t got, support::platform::read_at(file, one, size == 0 ? 0 : size - 1));
    return size == 0 ? got != 0 : got == 0;
}

// What such a file holds is read before it is sent, and no more than this
// (some of /proc's, such as a process's page map, never end in practice).
constexpr std::size_t k_held_file_limit = 64 * 1024 * 1024;

// What ends the path of a URL, and what ends the part of it that names a file.
constexpr std::string_view k_path_ends = "/?#";
constexpr std::string_view k_query_starts = "?#";

// The path of the absolute URL `url`: what follows its authority up to any
// '?' or '#'; empty when it has none.
std::string_view path_of(std::string_view url) {
    const std::size_t scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) {
        return {};
    }
    const std::string_view rest = url.substr(scheme_end + 3);
    const std::size_t start = rest.find_first_of(k_path_ends);
    if (start == std::string_view::npos || rest[start] != '/') {
        return {};
    }
    const std::string_view path = rest.substr(start);
    return path.substr(0, path.find_first_of(k_query_starts));
}

}  // namespace

ApiResult<std::vector<models::Attachment>> upload_attachment(const client::Client& client,
                                                             std::string_view issue_id,
                                                             const std::filesystem::path& path) {
    auto opened = support::platform::open_for_reading(path);
    if (!opened) {
        return std::unexpected(read_error(path, opened.error()));
    }
    const support::platform::File file = std::move(*opened);
    const auto size = support::platform::size_of(file);
    if (!size) {
        return std::unexpected(read_error(path, size.error()));
    }
    // Reading the first byte now reports a file that cannot be read before
    // anything is sent, as a file read whole up front would.
    char first = 0;
    if (const auto got = support::platform::read_at(file, std::span<char>(&first, 1), 0); !got) {
        return std::unexpected(read_error(path, got.error()));
    }
    auto name = upload_name(path);
    if (!name) {
        return std::unexpected(invalid(fmt::format("invalid filename: {}", support::fs::utf8_of(path))));
    }

    const auto misstated = size_overstated_or_unknown(file, *size);
    if (!misstated) {
        return std::unexpected(read_error(path, misstated.error()));
    }
    // A file whose size is not its length is sent from memory, as it reads.
    std::optional<std::string> held;
    if (*misstated) {
        auto whole = support::fs::read_file(path, k_held_file_limit);
        if (!whole) {
            return std::unexpected(read_error(path, whole.error()));
        }
        held = std::move(*whole);
    }

    std::optional<support::Error> failed_read;
    client::StreamedPart part;
    part.name = "file";
    part.file_name = std::move(*name);
    part.size = held ? held->size() : *size;
    part.read_at = [&](std::uint64_t offset, std::span<char> buffer) -> std::optional<std::size_t> {
        if (held) {
            const std::string_view rest =
                std::string_view(*held).substr(std::min<std::uint64_t>(offset, held->size()));
            const std::size_t count = std::min(rest.size(), buffer.size());
            std::copy_n(rest.data(), count, buffer.data());
            return count;
        }
        auto got = support::platform::read_at(file, buffer, offset);
        if (!got) {
            failed_read = std::move(got).error();
            return std::nullopt;
        }
        return *got;
    };
    auto stored = client.post_streamed_json<std::vector<models::Attachment>>(
        detail::issue_path(issue_id, k_attachment_fields), part);
    if (failed_read) {
        return std::unexpected(read_error(path, *failed_read));
    }
    OV_TRY_ASSIGN(auto records, std::move(stored));
    return records;
}

std::optional<std::string> attachment_download_path(std::string_view base_url, std::string_view url) {
    const std::string_view base_path = path_of(support::url::without_trailing_slashes(base_url));
    std::string_view path = url;
    if (!base_path.empty() && url.starts_with(base_path) &&
        (url.size() == base_path.size() ||
         k_path_ends.find(url[base_path.size()]) != std::string_view::npos)) {
        path.remove_prefix(base_path.size());
    }
    const std::string_view file = path.substr(0, path.find_first_of(k_query_starts));
    if (file.empty() || file == "/") {
        return std::nullopt;
    }
    return std::string(path);
}

ApiResult<std::uint64_t> download_attachment(const client::Client& client, std::string_view url,
                                             const client::BodySink& sink) {
    const std::optional<std::string> resolved = attachment_download_path(client.base_url, url);
    if (!resolved) {
        return std::unexpected(invalid(fmt::format("`{}` names no file to download", url)));
    }
    // The url is the tracker's text, sent with only the bytes that cannot
    // travel as they are (spaces, controls, non-ASCII) encoded, as a browser
    // follows a link: one that does not begin with a path (such as
    // "@elsewhere/x") would carry the token to another host. One that begins
    // with "//" names another host by the rules of URLs; no download path on
    // the tracker does.
    const std::string path = support::url::encode_unsafe_bytes(*resolved);
    const auto same = client::same_origin(client.base_url, client.base_url + path);
    if ((same.has_value() && !*same) || url.starts_with("//")) {
        return std::unexpected(invalid(fmt::format(
            "refusing to download `{}`: it leads away from the tracker's scheme, host and port", url)));
    }
    OV_TRY_ASSIGN(const std::uint64_t count, client.get_streamed(path, sink));
    return count;
}

}  // namespace ov::api
