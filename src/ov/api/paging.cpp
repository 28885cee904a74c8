#include <fmt/format.h>

#include <limits>
#include <ov/api.hpp>
#include <ov/api/detail.hpp>

namespace ov::api {

std::optional<std::uint64_t> next_page_skip(std::uint32_t skip, std::uint32_t page_size,
                                            std::size_t page_len) {
    // An empty page ends the loop even with a page size of 0, which would
    // otherwise ask for the same empty page forever.
    if (page_len == 0 || page_len < page_size) {
        return std::nullopt;
    }
    return std::uint64_t{skip} + page_size;
}

namespace detail {

std::string issue_path(std::string_view issue_id, std::string_view rest) {
    return fmt::format("/api/issues/{}{}", client::encode_component(issue_id), rest);
}

ApiError repeated_page(std::uint32_t skip, std::string_view url) {
    return invalid(fmt::format(
        "the tracker sent the same page again at $skip={} of {}; it does not seem to honour $skip", skip,
        url));
}

std::string element_id(const models::IssueLink& link) {
    std::string id = link.linkType.name;
    for (const models::Issue& issue : link.issues) {
        id += '\n';
        id += issue.idReadable;
    }
    return id;
}

std::string element_id(const nlohmann::ordered_json& element) {
    if (element.is_object()) {
        const auto id = element.find("id");
        if (id != element.end() && id->is_string()) {
            return id->get<std::string>();
        }
        const auto field = element.find("field");
        if (field != element.end() && field->is_object()) {
            const auto name = field->find("name");
            if (name != field->end() && name->is_string()) {
                return name->get<std::string>();
            }
        }
    }
    return element.dump();
}

ApiResult<std::uint32_t> checked_skip(std::uint64_t offset) {
    if (offset > std::numeric_limits<std::uint32_t>::max()) {
        return std::unexpected(invalid(fmt::format("paging offset {} exceeds the largest $skip", offset)));
    }
    return static_cast<std::uint32_t>(offset);
}

}  // namespace detail

}  // namespace ov::api
