#include <support/platform/local_time.hpp>

namespace support::platform {

std::optional<std::int64_t> local_utc_offset(std::time_t seconds) {
    ::tzset();
    std::tm local{};
    if (::localtime_r(&seconds, &local) == nullptr) {
        return std::nullopt;
    }
    return local.tm_gmtoff;
}

}  // namespace support::platform
