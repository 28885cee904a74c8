#pragma once

#include <cstddef>

namespace support::platform {

// Overwrite `size` bytes at `data` with zeros in a way the compiler may not
// leave out, for memory that held a secret.
void secure_zero(void* data, std::size_t size);

}  // namespace support::platform
