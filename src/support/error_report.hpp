#pragma once

#include <string>
#include <support/error.hpp>

namespace support {

// The report written to standard error when a command fails:
//
//     Error: outermost message
//
//     Caused by:
//         0: next message
//         1: innermost message
//
// One cause is indented by four spaces without a number; further lines of a
// multi-line cause line up with its first line. Ends with a line break.
// Messages are shown in their safe form (support::safe_text): they may hold
// the tracker's text, such as an error body.
std::string error_report(const Error& error);

}  // namespace support
