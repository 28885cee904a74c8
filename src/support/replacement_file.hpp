#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include <support/error.hpp>

namespace support::fs {

// A new version of the file at a path, written beside it and put in its
// place only by `commit`. Until then the file there (if any) stays as it was,
// and a replacement dropped without `commit` leaves nothing behind; where
// the file system allows it, the new version has no name before `commit`, so
// not even a killed process leaves a partial file.
class ReplacementFile {
  public:
    // Begin replacing `target` (a symbolic link is followed, so a linked
    // file stays linked). An existing directory is refused ("Is a
    // directory"). The new version gets the permission bits `mode` when
    // given, else those of the file it replaces, else the usual ones.
    static Result<ReplacementFile> create(const std::filesystem::path& target,
                                          std::optional<mode_t> mode = std::nullopt);

    ReplacementFile(ReplacementFile&& other) noexcept;
    ReplacementFile& operator=(ReplacementFile&&) = delete;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile();

    // Append `bytes` to the new version.
    std::error_code write(std::string_view bytes);

    // Flush the new version to disk and rename it over the target.
    Status commit();

  private:
    ReplacementFile() = default;

    int fd_ = -1;
    std::filesystem::path target_;
    std::filesystem::path directory_;
    // The new version's name while it has one (without unnamed files).
    std::filesystem::path named_;
};

}  // namespace support::fs
