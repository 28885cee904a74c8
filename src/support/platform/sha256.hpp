#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include <support/error.hpp>

namespace support::platform {

using Sha256Digest = std::array<std::uint8_t, 32>;

// A SHA-256 digest taken piece by piece, from the system's cryptography
// library (OpenSSL, or bcrypt on Windows), so that a download is digested as
// it arrives instead of being held whole.
class Sha256Stream {
  public:
    // A stream over no bytes yet. Each call fails when the library does.
    static Result<Sha256Stream> create();

    Sha256Stream(Sha256Stream&&) noexcept = default;
    Sha256Stream& operator=(Sha256Stream&&) noexcept = default;
    ~Sha256Stream();

    // Take the next `bytes`.
    Status add(std::string_view bytes);
    // The digest of every byte added. The stream takes nothing more
    // afterwards.
    Result<Sha256Digest> finish();

  private:
    struct State;
    struct Release {
        void operator()(State* state) const;
    };
    Sha256Stream() = default;
    // The error of a failed library call.
    static Error failure();
    std::unique_ptr<State, Release> state_;
};

// The SHA-256 digest of `bytes`; fails when the library does.
Result<Sha256Digest> sha256(std::string_view bytes);

}  // namespace support::platform
