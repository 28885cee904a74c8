#include <support/platform/self.hpp>

#include <array>

namespace support::platform {

namespace {

struct Published {
    std::string_view os;
    std::string_view arch;
    std::string_view asset;
};

constexpr std::array k_published = {
    Published{"windows", "x86_64", "ov-windows-x86_64.exe"},
    Published{"linux", "x86_64", "ov-linux-x86_64"},
    Published{"linux", "aarch64", "ov-linux-aarch64"},
};

#if defined(__x86_64__) || defined(_M_X64)
constexpr std::string_view k_arch = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
constexpr std::string_view k_arch = "aarch64";
#else
constexpr std::string_view k_arch = "other";
#endif

}  // namespace

std::optional<std::string_view> asset_name_for(std::string_view os, std::string_view arch) {
    for (const Published& entry : k_published) {
        if (entry.os == os && entry.arch == arch) {
            return entry.asset;
        }
    }
    return std::nullopt;
}

std::optional<std::string_view> asset_name() { return asset_name_for(operating_system(), k_arch); }

}  // namespace support::platform
