// The configuration reader, and the writer's quoting of any value.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <config/yaml.hpp>
#include <support/unicode.hpp>

#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = fuzz::text_of(data, size);
    static constexpr std::array<std::string_view, 3> k_keys{"url", "token", "board_name"};
    if (const auto values = config::yaml::read_mapping(text, k_keys, "struct Config")) {
        // What was read is written and reads back the same.
        std::array<config::yaml::Entry, 3> entries{};
        std::size_t count = 0;
        for (std::size_t i = 0; i < k_keys.size(); ++i) {
            if ((*values)[i]) {
                entries[count++] = {k_keys[i], *(*values)[i]};
            }
        }
        if (const auto written = config::yaml::write_mapping(std::span(entries.data(), count))) {
            const auto again = config::yaml::read_mapping(*written, k_keys, "struct Config");
            fuzz::require(again.has_value() && *again == *values);
        }
    }
    // Any valid UTF-8 text is a value the writer can store and read back.
    if (support::unicode::is_valid_utf8(text)) {
        const std::array<config::yaml::Entry, 1> entry{{{"url", text}}};
        const auto written = config::yaml::write_mapping(entry);
        fuzz::require(written.has_value());
        const auto again = config::yaml::read_mapping(*written, k_keys, "struct Config");
        fuzz::require(again.has_value() && (*again)[0] == std::optional<std::string>(text));
    }
    return 0;
}
