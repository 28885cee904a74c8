#pragma once

#include <cli/cli.hpp>
#include <ov/plain_request.hpp>
#include <support/error.hpp>
#include <support/platform/sha256.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// `ov update`: replace the executable with the newest published build,
// checked against the SHA-256 digest published beside it.
namespace commands::update {

// Download the platform's build from the registry into a new file beside the
// running executable, check its digest, swap it in place of the running
// executable and run it once with `--version`; when that fails, the previous
// program is put back.
support::Status run(const cli::UpdateArgs& args);

// The registry base: `url` exactly as typed when it is given and not blank,
// else `built_in` when that is not empty, else absent.
std::optional<std::string> choose_base(const std::optional<std::string>& url, std::string_view built_in);

// `base` without its trailing '/', then "/latest/" and `asset`.
std::string build_download_url(std::string_view base, std::string_view asset);

// Where the download is written: `exe` with the extension "new" (or, should
// that be `exe` itself, with ".new" added).
std::filesystem::path new_file_path(const std::filesystem::path& exe);

// Succeed when a file can be created in `dir`: a probe file is made there
// and removed again.
support::Status check_writable(const std::filesystem::path& dir);

// Whether the build at `url` is worth downloading, going by the
// Last-Modified time a HEAD request gets against this program's build time.
support::Result<bool> remote_newer_than_baked(const std::string& url);

// The verdict of `remote_newer_than_baked` on its HEAD answer: true unless a
// successful answer carries a readable Last-Modified time no later than
// `build_time`.
bool download_wanted(const ov::client::PlainResponse& head, std::string_view build_time);

// Whether the HTTP date `last_modified` is later than the RFC 3339
// `build_time`; absent when either does not parse.
std::optional<bool> compare_build_dates(std::string_view last_modified, std::string_view build_time);

// Fetch the digest published at `url` + ".sha256" and succeed only when it
// is `actual`, a digest in 64 lower-case hexadecimal digits. Messages show
// `url` without its password.
support::Status verify_checksum(const std::string& url, std::string_view actual);

// The lower-case digest in a checksum file: after its last '=' (the BSD
// form), else at the start of its first line that begins with one.
std::optional<std::string> parse_sha256_sidecar(std::string_view text);

// The first word of `text`, lower-cased, when it is exactly 64 hexadecimal
// digits.
std::optional<std::string> first_hex_64(std::string_view text);

// The SHA-256 digest of `bytes` in 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

// `digest` in 64 lower-case hexadecimal digits.
std::string hex_of(const support::platform::Sha256Digest& digest);

// Run `exe --version` and return what it printed, trimmed; an error when it
// fails, prints nothing, or is ended for taking longer than a few seconds or
// printing more than a few KiB.
support::Result<std::string> verify_installed_binary(const std::filesystem::path& exe);

}  // namespace commands::update
