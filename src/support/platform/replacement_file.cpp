#include <support/platform/replacement_file.hpp>

#include <utility>

namespace support::platform {

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : way_(other.way_),
      file_(std::move(other.file_)),
      emptied_(other.emptied_),
      target_(std::move(other.target_)),
      directory_(std::move(other.directory_)),
      named_(std::exchange(other.named_, {})),
      directory_file_(std::move(other.directory_file_)),
      interrupt_slot_(std::exchange(other.interrupt_slot_, -1)),
      deleted_on_close_(std::exchange(other.deleted_on_close_, false)) {}

Status ReplacementFile::write(std::string_view bytes) {
    // A file rewritten in place keeps its old contents until the first bytes
    // of the new arrive.
    if (way_ == Way::rewritten && !emptied_) {
        OV_TRY(truncate_to_empty(file_));
        emptied_ = true;
    }
    return write_all(file_, bytes);
}

Status ReplacementFile::commit() {
    if (way_ == Way::streamed) {
        // Nothing to flush: a device or pipe has taken the bytes already.
        return file_.close();
    }
    if (way_ == Way::rewritten && !emptied_) {
        OV_TRY(truncate_to_empty(file_));
    }
    OV_TRY(sync_to_disk(file_));
    if (way_ == Way::rewritten) {
        return file_.close();
    }
    return put_in_place();
}

std::filesystem::path replacement_target(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(path, ec)) {
        return path;
    }
    auto resolved = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : resolved;
}

}  // namespace support::platform
