// The URL host parser and the instance-name rules, including the name a base
// URL suggests.
#include <cstddef>
#include <cstdint>

#include <config/instances.hpp>
#include <support/url.hpp>

#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = fuzz::text_of(data, size);
    if (const auto url = support::url::parse(text); url && url->host) {
        // A serialised host parses again as itself.
        const auto again = support::url::parse(url->scheme + "://" + url->host->text + "/");
        fuzz::require(again.has_value() && again->host && again->host->text == url->host->text);
    }
    (void)config::instances::validate_instance_name(text);
    (void)config::instances::derive_instance_from_url(text);
    return 0;
}
