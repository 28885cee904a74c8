#include <support/platform/local_time.hpp>

namespace support::platform {

std::optional<std::tm> utc_calendar(std::time_t seconds) {
    std::tm parts{};
    if (::gmtime_r(&seconds, &parts) == nullptr) {
        return std::nullopt;
    }
    return parts;
}

std::optional<std::int64_t> local_utc_offset(std::time_t seconds) {
    ::tzset();
    std::tm local{};
    if (::localtime_r(&seconds, &local) == nullptr) {
        return std::nullopt;
    }
    return local.tm_gmtoff;
}

}  // namespace support::platform
