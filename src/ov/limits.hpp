#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// How much the HTTP client reads and how long it waits, with the lower
// limits a build with its tests takes from the environment so that tests
// cross them without moving 64 MiB or waiting a minute; and the one way the
// client reads a number.
namespace ov::client {

// The most of a success body that is held in memory; a longer answer fails
// as "response body too large" instead of growing without limit, at once
// when its Content-Length says so. A build with its tests takes a lower
// limit from the environment variable OV_TEST_MAX_BODY_BYTES (see
// max_body_bytes).
inline constexpr std::size_t k_max_body_bytes = std::size_t{64} << 20;

// The limit in force: k_max_body_bytes, or in a build with its tests the
// value of OV_TEST_MAX_BODY_BYTES when that is a smaller positive number of
// bytes. Read at every request, so that a test may change it between them.
std::size_t max_body_bytes();

// An error answer is read for at most this long from the start of its head,
// so that an error body which never ends, or drips, is not waited for: what
// of it is shown arrives long before. Requests that have a whole-request
// time-out use that instead.
inline constexpr std::chrono::seconds k_error_answer_time_limit{10};

// Connecting for a plain request may take this long.
inline constexpr std::chrono::seconds k_plain_connect_timeout{10};

// A plain request is abandoned when less than a byte a second has moved for
// this long, however long it takes in all. A build with the test suite lowers
// it to the whole seconds in OV_TEST_PLAIN_STALL_SECONDS, for the tests of a
// server that stops sending; other builds ignore that variable.
inline constexpr std::chrono::seconds k_plain_stall_limit{60};

// The stall limit in force: k_plain_stall_limit, or in a build with its
// tests OV_TEST_PLAIN_STALL_SECONDS when that is a whole number of seconds
// from 1 to the limit.
std::chrono::seconds plain_stall_limit();

// The value of `text` when it is one or more decimal digits and nothing
// else; a number too big for 64 bits is the largest there is.
std::optional<std::uint64_t> decimal_number(std::string_view text);

}  // namespace ov::client
