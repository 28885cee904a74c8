#include <support/platform/sha256.hpp>

namespace support::platform {

std::optional<Sha256Digest> sha256(std::string_view bytes) {
    std::optional<Sha256Stream> stream = Sha256Stream::create();
    if (!stream || !stream->add(bytes)) {
        return std::nullopt;
    }
    return stream->finish();
}

}  // namespace support::platform
