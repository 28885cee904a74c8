#pragma once

#include <support/error.hpp>

// The errors of failed calls of the C library and of POSIX, which report an
// error number.
namespace support::platform {

// An error whose single message describes the error number `code`.
Error errno_error(int code);

// The same for the current `errno`.
Error last_errno_error();

}  // namespace support::platform
