#include <support/platform/sha256.hpp>

namespace support::platform {

Error Sha256Stream::failure() { return make_error("the system's SHA-256 digest failed"); }

Result<Sha256Digest> sha256(std::string_view bytes) {
    OV_TRY_ASSIGN(Sha256Stream stream, Sha256Stream::create());
    OV_TRY(stream.add(bytes));
    return stream.finish();
}

}  // namespace support::platform
