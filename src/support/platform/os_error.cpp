#include <support/platform/os_error.hpp>

#include <cerrno>
#include <system_error>

#include <support/fs.hpp>

namespace support::platform {

Error errno_error(int code) { return fs::error_from(std::error_code(code, std::generic_category())); }

Error last_errno_error() { return errno_error(errno); }

}  // namespace support::platform
