#include <openssl/sha.h>

#include <support/platform/sha256.hpp>

namespace support::platform {

std::optional<Sha256Digest> sha256(std::string_view bytes) {
    Sha256Digest digest{};
    if (SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest.data()) ==
        nullptr) {
        return std::nullopt;
    }
    return digest;
}

}  // namespace support::platform
