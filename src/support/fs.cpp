#include <support/fs.hpp>

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include <support/platform/file.hpp>
#include <support/platform/wipe.hpp>
#include <support/secret.hpp>
#include <support/unicode.hpp>

namespace support::fs {

Error error_from(const std::error_code& error) { return make_error(error.message()); }

Result<std::string> read_file(const std::filesystem::path& path, std::size_t max_size) {
    OV_TRY_ASSIGN(const platform::File file, platform::open_for_reading(path));
    std::string contents;
    // Reserving the size up front keeps the text in one buffer, so no copy of
    // a secret is left behind in memory freed by a reallocation.
    if (const auto size = platform::size_of(file); size && *size > 0) {
        contents.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(*size, max_size)) + 1);
    }
    std::array<char, 16384> buffer{};
    Status status;
    for (;;) {
        const auto got = platform::read_some(file, buffer);
        if (!got) {
            status = std::unexpected(got.error());
            break;
        }
        if (*got == 0) {
            break;
        }
        if (*got > max_size - contents.size()) {
            wipe(contents);
            status = std::unexpected(make_error(fmt::format("larger than {} bytes", max_size)));
            break;
        }
        contents.append(buffer.data(), *got);
    }
    platform::secure_zero(buffer.data(), buffer.size());
    if (!status) {
        return std::unexpected(std::move(status).error());
    }
    return contents;
}

Result<std::string> read_text_file(const std::filesystem::path& path, std::size_t max_size) {
    auto text = read_file(path, max_size);
    if (text && !unicode::is_valid_utf8(*text)) {
        wipe(*text);
        return std::unexpected(make_error("stream did not contain valid UTF-8"));
    }
    return text;
}

bool metadata_readable(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    return !ec && std::filesystem::exists(status);
}

bool is_missing(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    return status.type() == std::filesystem::file_type::not_found;
}

}  // namespace support::fs
