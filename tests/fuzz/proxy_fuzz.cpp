// The proxy rules: the first line is the destination ("scheme host port"),
// the second the NO_PROXY list, the third the proxy variables' value.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <support/proxy.hpp>

#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> lines = fuzz::split(fuzz::text_of(data, size), '\n');
    const std::vector<std::string> words = fuzz::split(lines[0], ' ');
    support::proxy::Destination destination;
    destination.scheme = words[0];
    destination.host = words.size() > 1 ? words[1] : "";
    destination.port = words.size() > 2 ? static_cast<std::uint16_t>(words[2].size() * 257) : 443;
    const std::string no_proxy = lines.size() > 1 ? lines[1] : "";
    const std::string proxy = lines.size() > 2 ? lines[2] : "";
    const bool exempt = support::proxy::no_proxy_matches(no_proxy, destination);
    const auto env = [&](std::string_view name) -> std::optional<std::string> {
        if (name == "NO_PROXY") {
            return no_proxy;
        }
        if (name == "HTTPS_PROXY" || name == "HTTP_PROXY" || name == "all_proxy") {
            return proxy;
        }
        return std::nullopt;
    };
    // An exempt destination never goes through a proxy.
    const auto chosen = support::proxy::proxy_for(destination, env);
    fuzz::require(!(exempt && chosen.has_value()));
    return 0;
}
