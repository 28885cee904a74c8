// The JSON reader and the record tables the tracker's replies are read with.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

#include <ov/decoding.hpp>
#include <ov/models.hpp>
#include <support/json/record.hpp>

#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = fuzz::text_of(data, size);
    namespace models = ov::models;
    (void)models::from_json<std::vector<models::Issue>>(text);
    (void)models::from_json<models::Issue>(text);
    (void)models::from_json<std::vector<models::Sprint>>(text);
    (void)models::from_json<std::vector<models::IssueComment>>(text);
    (void)models::from_json<std::vector<models::Attachment>>(text);
    (void)models::from_json<std::vector<models::WorkItemFull>>(text);
    (void)models::from_json<std::vector<models::AgileBoard>>(text);
    (void)models::from_json<std::vector<models::Project>>(text);
    (void)models::from_json<std::vector<models::IssueLink>>(text);
    (void)models::from_json<models::User>(text);
    // An untyped value that reads is written in the house layout, and that
    // text reads back as the same value.
    if (const auto value = support::json::parse<nlohmann::ordered_json>(text)) {
        const std::string written = models::to_json_text(*value);
        const auto again = support::json::parse<nlohmann::ordered_json>(written);
        fuzz::require(again.has_value() && *again == *value);
    }
    return 0;
}
