#include <support/fs.hpp>
#include <support/platform/wide_windows.hpp>

namespace support::fs {

// The library's conversions throw on an unpaired surrogate, which a Windows
// file name may hold and `narrow` keeps; these give the same file back.
std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(platform::widen(text));
}

std::string utf8_of(const std::filesystem::path& path) { return platform::narrow(path.native()); }

}  // namespace support::fs
