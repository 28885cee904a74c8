#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <support/error.hpp>

namespace support::fs {

// An error whose single message describes `error`.
Error error_from(const std::error_code& error);

// The two conversions of paths and text differ between systems: they are
// defined in support/platform/path_text_*.cpp.

// A path from UTF-8 text (an argument, an environment value, a name the
// tracker sent). Windows' narrow path constructor would take the bytes for
// text in the ANSI code page instead.
std::filesystem::path path_from_utf8(std::string_view text);

// `path` as UTF-8 text, for messages and for names sent to the tracker.
std::string utf8_of(const std::filesystem::path& path);

// No limit on what `read_file` reads.
inline constexpr std::size_t k_no_size_limit = static_cast<std::size_t>(-1);

// The whole contents of the file at `path`, read as bytes. Past `max_size`
// bytes reading stops with the error "larger than {max_size} bytes" (also for
// a file that has no end, such as /dev/zero); the bytes read are then wiped.
Result<std::string> read_file(const std::filesystem::path& path, std::size_t max_size = k_no_size_limit);

// The whole contents of the file at `path`, which must be valid UTF-8 text
// ("stream did not contain valid UTF-8" otherwise; the bytes read are then
// wiped, as the file may hold a secret), with the limit of `read_file`.
Result<std::string> read_text_file(const std::filesystem::path& path, std::size_t max_size = k_no_size_limit);

// Whether the metadata of `path` can be read, following symbolic links (an
// entry of any kind counts; a dangling link does not).
bool metadata_readable(const std::filesystem::path& path);

// Whether nothing is at `path`, following symbolic links: the system says
// so (a dangling link counts; a path that cannot be examined does not).
bool is_missing(const std::filesystem::path& path);

}  // namespace support::fs
