#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace support::http_status {

// Whether `status` is a success (200 to 299).
constexpr bool is_success(std::uint16_t status) { return status >= 200 && status <= 299; }

// The standard reason phrase of an HTTP status code ("Not Found" for 404);
// absent for a code without one.
std::optional<std::string_view> reason_phrase(std::uint16_t status);

// "{status} {reason phrase}", or "{status} <unknown status code>" for a code
// without a standard phrase.
std::string describe(std::uint16_t status);

}  // namespace support::http_status
