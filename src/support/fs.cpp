#include <support/fs.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <fmt/format.h>

#include <support/platform/file_io.hpp>
#include <support/platform/wipe.hpp>
#include <support/secret.hpp>
#include <support/unicode.hpp>
#if defined(_WIN32)
#include <support/platform/wide_windows.hpp>
#endif

namespace support::fs {

std::string describe(const std::error_code& error) { return error.message(); }

#if defined(_WIN32)
// The library's conversions throw on an unpaired surrogate, which a Windows
// file name may hold and `narrow` keeps; these give the same file back.
std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(platform::widen(text));
}

std::string utf8_of(const std::filesystem::path& path) { return platform::narrow(path.native()); }
#else
std::filesystem::path path_from_utf8(std::string_view text) {
    std::u8string utf8(text.size(), u8'\0');
    std::copy(text.begin(), text.end(), reinterpret_cast<char*>(utf8.data()));
    return std::filesystem::path(utf8);
}

std::string utf8_of(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(reinterpret_cast<const char*>(utf8.data()), utf8.size());
}
#endif

Error error_from(const std::error_code& error) { return make_error(describe(error)); }

Error last_error() { return error_from(std::error_code(errno, std::generic_category())); }

std::error_code write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const long written = platform::write_some(fd, bytes);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::error_code(errno, std::generic_category());
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

Result<std::string> read_file(const std::filesystem::path& path, std::size_t max_size) {
    const int fd = platform::open_read_only(path);
    if (fd < 0) {
        return std::unexpected(last_error());
    }
    std::string contents;
    // Reserving the size up front keeps the text in one buffer, so no copy of
    // a secret is left behind in memory freed by a reallocation.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0) {
        contents.reserve(std::min(static_cast<std::size_t>(info.st_size), max_size) + 1);
    }
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            Error error = last_error();
            ::close(fd);
            platform::secure_zero(buffer, sizeof buffer);
            return std::unexpected(std::move(error));
        }
        if (got == 0) {
            break;
        }
        if (static_cast<std::size_t>(got) > max_size - contents.size()) {
            ::close(fd);
            platform::secure_zero(buffer, sizeof buffer);
            wipe(contents);
            return std::unexpected(make_error(fmt::format("larger than {} bytes", max_size)));
        }
        contents.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    platform::secure_zero(buffer, sizeof buffer);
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
