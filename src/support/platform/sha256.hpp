#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace support::platform {

using Sha256Digest = std::array<std::uint8_t, 32>;

// The SHA-256 digest of `bytes`, from the system's cryptography library
// (OpenSSL, or bcrypt on Windows); absent when that library fails.
std::optional<Sha256Digest> sha256(std::string_view bytes);

}  // namespace support::platform
