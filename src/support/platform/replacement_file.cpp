#include <support/platform/replacement_file.hpp>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include <support/fs.hpp>
#include <support/unicode.hpp>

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

bool is_windows_device_name(const std::filesystem::path& path) {
    std::string name = fs::utf8_of(path.filename());
    // Windows reads "nul.txt" and "NUL " as the device too.
    name.erase(std::min(name.find('.'), name.size()));
    while (!name.empty() && name.back() == ' ') {
        name.pop_back();
    }
    name = unicode::ascii_lowercase(name);
    constexpr std::array<std::string_view, 4> k_devices{"nul", "con", "prn", "aux"};
    for (const std::string_view device : k_devices) {
        if (name == device) {
            return true;
        }
    }
    return name.size() == 4 && (name.starts_with("com") || name.starts_with("lpt")) && name[3] >= '1' &&
           name[3] <= '9';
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
