// The update command's readers of what the package registry sends: the
// checksum sidecar, and the Last-Modified date against the build time. The
// input's first line is the date, the rest the sidecar.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <commands/update.hpp>

#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::text_of(data, size);
    const std::size_t line_end = text.find('\n');
    const std::string_view date = text.substr(0, line_end);
    const std::string_view sidecar = line_end == std::string_view::npos ? text : text.substr(line_end + 1);
    namespace update = commands::update;
    // A digest read from a sidecar is 64 lower-case hexadecimal digits.
    if (const auto digest = update::parse_sha256_sidecar(sidecar)) {
        fuzz::require(digest->size() == 64 &&
                      digest->find_first_not_of("0123456789abcdef") == std::string::npos);
    }
    (void)update::first_hex_64(sidecar);
    (void)update::compare_build_dates(date, "2024-05-01T10:30:00Z");
    return 0;
}
