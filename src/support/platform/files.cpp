#include <support/platform/files.hpp>

#include <array>
#include <string>

#include <support/unicode.hpp>

namespace support::platform {

namespace {

// Whether `base` (a name without what follows it) is a device's name.
bool is_device_base(std::string_view base) {
    const std::string name = unicode::ascii_lowercase(base);
    constexpr std::array<std::string_view, 6> k_devices{"nul", "con", "prn", "aux", "conin$", "conout$"};
    for (const std::string_view device : k_devices) {
        if (name == device) {
            return true;
        }
    }
    if (!name.starts_with("com") && !name.starts_with("lpt")) {
        return false;
    }
    const std::string_view number = std::string_view(name).substr(3);
    // The superscripts ¹, ² and ³ count as digits.
    constexpr std::array<std::string_view, 3> k_superscripts{"\u00b9", "\u00b2", "\u00b3"};
    for (const std::string_view superscript : k_superscripts) {
        if (number == superscript) {
            return true;
        }
    }
    return number.size() == 1 && number[0] >= '1' && number[0] <= '9';
}

}  // namespace

DeviceName windows_device_name(std::string_view name) {
    // Windows reads the name up to a dot or a colon, without trailing spaces.
    std::string_view base = name.substr(0, name.find_first_of(".:"));
    while (!base.empty() && base.back() == ' ') {
        base.remove_suffix(1);
    }
    if (!is_device_base(base)) {
        return DeviceName::no;
    }
    return base.size() == name.size() ? DeviceName::yes : DeviceName::by_version;
}

bool windows_keeps_name(std::string_view name) {
    if (name.empty() || name.back() == '.' || name.back() == ' ') {
        return false;
    }
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 ||
            std::string_view(R"(<>:"/\|?*)").find(c) != std::string_view::npos) {
            return false;
        }
    }
    return true;
}

std::filesystem::path moved_aside_path(const std::filesystem::path& exe) {
    std::filesystem::path aside = exe;
    aside += ".old";
    return aside;
}

}  // namespace support::platform
