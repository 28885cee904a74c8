#include <windows.h>
// After windows.h:
#include <bcrypt.h>

#include <support/platform/sha256.hpp>

#include <algorithm>

namespace support::platform {

struct Sha256Stream::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
};

void Sha256Stream::Release::operator()(State* state) const {
    if (state->hash != nullptr) {
        BCryptDestroyHash(state->hash);
    }
    if (state->algorithm != nullptr) {
        BCryptCloseAlgorithmProvider(state->algorithm, 0);
    }
    delete state;
}

Sha256Stream::~Sha256Stream() = default;

Result<Sha256Stream> Sha256Stream::create() {
    Sha256Stream stream;
    stream.state_.reset(new State{});
    State& state = *stream.state_;
    if (BCryptOpenAlgorithmProvider(&state.algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0 ||
        BCryptCreateHash(state.algorithm, &state.hash, nullptr, 0, nullptr, 0, 0) != 0) {
        return std::unexpected(failure());
    }
    return stream;
}

Status Sha256Stream::add(std::string_view bytes) {
    if (!state_) {
        return std::unexpected(failure());
    }
    // BCryptHashData takes at most 4 GiB at once.
    while (!bytes.empty()) {
        const auto chunk = static_cast<ULONG>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (BCryptHashData(state_->hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())), chunk,
                           0) != 0) {
            return std::unexpected(failure());
        }
        bytes.remove_prefix(chunk);
    }
    return {};
}

Result<Sha256Digest> Sha256Stream::finish() {
    if (!state_) {
        return std::unexpected(failure());
    }
    Sha256Digest digest{};
    const bool done =
        BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0) == 0;
    state_.reset();
    if (!done) {
        return std::unexpected(failure());
    }
    return digest;
}

}  // namespace support::platform
