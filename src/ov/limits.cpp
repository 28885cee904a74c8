#include <ov/limits.hpp>

#include <support/env.hpp>

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>
#include <system_error>

namespace ov::client {

namespace {

// The number in the environment variable `name`, in a build with its tests;
// nothing in any other build.
std::optional<std::uint64_t> test_hook_number([[maybe_unused]] std::string_view name) {
#if defined(OV_TEST_HOOKS)
    if (const std::optional<std::string> text = support::process_env(name)) {
        return decimal_number(*text);
    }
#endif
    return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> decimal_number(std::string_view text) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, rc] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (rc == std::errc::result_out_of_range) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return value;
}

std::size_t max_body_bytes() {
    const std::optional<std::uint64_t> limit = test_hook_number("OV_TEST_MAX_BODY_BYTES");
    return limit && *limit > 0 && *limit < k_max_body_bytes ? static_cast<std::size_t>(*limit)
                                                            : k_max_body_bytes;
}

std::chrono::seconds plain_stall_limit() {
    const std::optional<std::uint64_t> seconds = test_hook_number("OV_TEST_PLAIN_STALL_SECONDS");
    const auto limit = static_cast<std::uint64_t>(k_plain_stall_limit.count());
    return seconds && *seconds >= 1 && *seconds <= limit
               ? std::chrono::seconds(static_cast<std::chrono::seconds::rep>(*seconds))
               : k_plain_stall_limit;
}

}  // namespace ov::client
