#include <support/fs.hpp>

#include <algorithm>

namespace support::fs {

std::filesystem::path path_from_utf8(std::string_view text) {
    std::u8string utf8(text.size(), u8'\0');
    std::copy(text.begin(), text.end(), reinterpret_cast<char*>(utf8.data()));
    return std::filesystem::path(utf8);
}

std::string utf8_of(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(reinterpret_cast<const char*>(utf8.data()), utf8.size());
}

}  // namespace support::fs
