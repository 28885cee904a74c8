#include <ov/output.hpp>

#include <chrono>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include <ov/duration.hpp>
#include <ov/issue_models.hpp>
#include <support/json/writer.hpp>
#include <support/unicode.hpp>

namespace ov::output {
namespace {

// The last millisecond of 9999-12-31 UTC: four-digit years only.
constexpr std::int64_t k_last_millis = 253'402'300'799'999;

using Json = nlohmann::ordered_json;

// The non-empty string member `key` of `value`, when `value` is an object.
const std::string* non_empty_string_member(const Json& value, std::string_view key) {
    if (!value.is_object()) {
        return nullptr;
    }
    const auto member = value.find(key);
    if (member == value.end() || !member->is_string()) {
        return nullptr;
    }
    const auto& text = member->get_ref<const std::string&>();
    return text.empty() ? nullptr : &text;
}

std::vector<std::string> people_names(const Json& value) {
    std::vector<std::string> names;
    if (const std::string* name = non_empty_string_member(value, "fullName")) {
        names.push_back(*name);
    } else if (value.is_array()) {
        for (const Json& element : value) {
            if (const std::string* element_name = non_empty_string_member(element, "fullName")) {
                names.push_back(*element_name);
            }
        }
    }
    return names;
}

std::string object_presentation(const Json& value) {
    if (const std::string* presentation = non_empty_string_member(value, "presentation")) {
        return *presentation;
    }
    const auto name = value.find("name");
    if (name != value.end() && name->is_string()) {
        return name->get<std::string>();
    }
    return support::json::compact(value);
}

}  // namespace

std::string format_millis(std::int64_t millis) {
    if (millis <= 0 || millis > k_last_millis) {
        return std::string(k_unknown_date);
    }
    using namespace std::chrono;
    const sys_time<milliseconds> instant{milliseconds{millis}};
    const sys_days day = floor<days>(instant);
    const year_month_day date{day};
    const hh_mm_ss time{floor<minutes>(instant - day)};
    if (!date.ok()) {
        return std::string(k_unknown_date);
    }
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                       time.hours().count(), time.minutes().count());
}

std::string compact_text(std::string_view text, std::size_t max) {
    std::string compacted;
    compacted.reserve(text.size());
    bool pending_space = false;
    while (!text.empty()) {
        const support::unicode::Decoded decoded = support::unicode::decode_first(text);
        if (decoded.valid && support::unicode::is_white_space(decoded.code_point)) {
            pending_space = !compacted.empty();
        } else {
            if (pending_space) {
                compacted += ' ';
                pending_space = false;
            }
            compacted.append(text.substr(0, decoded.length));
        }
        text.remove_prefix(decoded.length);
    }
    if (compacted.size() <= max) {
        return compacted;
    }

    // Cut after whole characters only: `budget` bytes, or `max` characters
    // when there is no room for the dots.
    const bool dots = max >= 4;
    const std::size_t budget = dots ? max - 3 : max;
    std::string_view rest = compacted;
    std::size_t bytes = 0;
    std::size_t characters = 0;
    while (!rest.empty()) {
        const std::size_t length = support::unicode::decode_first(rest).length;
        if (dots ? bytes + length > budget : characters == budget) {
            break;
        }
        bytes += length;
        ++characters;
        rest.remove_prefix(length);
    }
    compacted.resize(bytes);
    if (dots) {
        compacted += "...";
    }
    return compacted;
}

std::string work_duration(const ov::models::WorkDuration& duration) {
    if (!duration.presentation.empty()) {
        return duration.presentation;
    }
    if (duration.minutes < 1) {
        return {};
    }
    return duration::humanize_duration(duration::from_minutes(duration.minutes));
}

std::string author_name(const ov::models::Author& author) {
    if (!author.fullName.empty()) {
        return author.fullName;
    }
    if (!author.login.empty()) {
        return author.login;
    }
    return std::string(k_unknown_author);
}

std::string custom_field_presentation(std::span<const ov::models::CustomField> fields,
                                      std::span<const std::string_view> names) {
    for (const std::string_view name : names) {
        for (const ov::models::CustomField& field : fields) {
            if (field.name == name) {
                return custom_field_value_presentation(field);
            }
        }
    }
    return {};
}

std::string custom_field_value_presentation(const ov::models::CustomField& field) {
    const Json& value = field.value;
    if (const std::vector<std::string> names = people_names(value); !names.empty()) {
        return fmt::format("{}", fmt::join(names, ", "));
    }
    if (value.is_object()) {
        return object_presentation(value);
    }
    if (value.is_null()) {
        return {};
    }
    if (value.is_string()) {
        return value.get<std::string>();
    }
    return support::json::compact(value);
}

ov::models::ListedIssue listed_issue(const ov::models::Issue& issue, ov::models::FieldValues values) {
    std::vector<std::string> displays;
    std::vector<std::string> value_texts;
    displays.reserve(issue.customFields.size());
    for (const ov::models::CustomField& field : issue.customFields) {
        displays.push_back(custom_field_value_presentation(field));
        if (values == ov::models::FieldValues::keep) {
            value_texts.push_back(support::json::compact(field.value));
        }
    }
    std::vector<ov::models::ListedField> fields;
    fields.reserve(issue.customFields.size());
    for (std::size_t i = 0; i < issue.customFields.size(); ++i) {
        fields.push_back(
            {issue.customFields[i].name, displays[i],
             value_texts.empty() ? std::nullopt : std::optional<std::string_view>(value_texts[i])});
    }
    return ov::models::ListedIssue(issue.idReadable, issue.summary, issue.description, fields, issue.sprints);
}

}  // namespace ov::output
