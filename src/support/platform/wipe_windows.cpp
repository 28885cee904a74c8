#include <windows.h>

#include <support/platform/wipe.hpp>

namespace support::platform {

void secure_zero(void* data, std::size_t size) {
    if (data != nullptr && size > 0) {
        SecureZeroMemory(data, size);
    }
}

}  // namespace support::platform
