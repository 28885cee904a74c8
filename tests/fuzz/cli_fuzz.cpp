// The command-line parser: the input is the arguments after the program's
// name, separated by NUL bytes, with an environment of ORVANTA_ variables
// taken from the first argument.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <cli/cli.hpp>

#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> parts = fuzz::split(fuzz::text_of(data, size), '\0');
    const std::string environment = parts.front();
    std::vector<std::string> args{"ov"};
    args.insert(args.end(), parts.begin() + 1, parts.end());
    const auto env = [&environment](std::string_view name) -> std::optional<std::string> {
        for (const std::string_view variable : {"ORVANTA_CONFIG", "ORVANTA_INSTANCE", "NO_COLOR"}) {
            if (name == variable && !environment.empty()) {
                return environment;
            }
        }
        return std::nullopt;
    };
    (void)cli::try_parse(std::move(args), env,
                         {.color_out = size % 2 == 0, .color_err = false, .width = 1 + size % 120});
    return 0;
}
