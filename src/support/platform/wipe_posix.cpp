#include <openssl/crypto.h>

#include <support/platform/wipe.hpp>

namespace support::platform {

void secure_zero(void* data, std::size_t size) {
    if (data != nullptr && size > 0) {
        OPENSSL_cleanse(data, size);
    }
}

}  // namespace support::platform
