#include <openssl/evp.h>

#include <support/platform/sha256.hpp>

namespace support::platform {

struct Sha256Stream::State {
    EVP_MD_CTX* context = nullptr;
};

void Sha256Stream::Release::operator()(State* state) const {
    EVP_MD_CTX_free(state->context);
    delete state;
}

Sha256Stream::~Sha256Stream() = default;

Result<Sha256Stream> Sha256Stream::create() {
    Sha256Stream stream;
    stream.state_.reset(new State{EVP_MD_CTX_new()});
    if (stream.state_->context == nullptr ||
        EVP_DigestInit_ex(stream.state_->context, EVP_sha256(), nullptr) != 1) {
        return std::unexpected(failure());
    }
    return stream;
}

Status Sha256Stream::add(std::string_view bytes) {
    if (!state_ || EVP_DigestUpdate(state_->context, bytes.data(), bytes.size()) != 1) {
        return std::unexpected(failure());
    }
    return {};
}

Result<Sha256Digest> Sha256Stream::finish() {
    if (!state_) {
        return std::unexpected(failure());
    }
    Sha256Digest digest{};
    unsigned int length = 0;
    const bool done = EVP_DigestFinal_ex(state_->context, digest.data(), &length) == 1;
    state_.reset();
    if (!done || length != digest.size()) {
        return std::unexpected(failure());
    }
    return digest;
}

}  // namespace support::platform
