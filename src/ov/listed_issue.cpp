#include <ov/issue_models.hpp>
#include <ov/listed_issue.hpp>
#include <ov/output.hpp>
#include <span>
#include <support/json/record.hpp>

namespace ov::models {
namespace {

constexpr std::uint64_t k_is_current = 1;
constexpr std::uint64_t k_archived = 2;

void append_number(std::string& out, std::uint64_t number) {
    while (number >= 0x80) {
        out += static_cast<char>((number & 0x7F) | 0x80);
        number >>= 7;
    }
    out += static_cast<char>(number);
}

// Times are mostly 0 or positive, so small magnitudes of either sign take one byte.
void append_signed(std::string& out, std::int64_t number) {
    const auto bits = static_cast<std::uint64_t>(number);
    append_number(out, number < 0 ? ~(bits << 1) : bits << 1);
}

void append_text(std::string& out, std::string_view text) {
    append_number(out, text.size());
    out.append(text);
}

// Reads back what the append functions wrote; the packed text is always
// written by this file, so it is never short.
struct Cursor {
    std::string_view rest;

    std::uint64_t number() {
        std::uint64_t value = 0;
        for (int shift = 0; !rest.empty(); shift += 7) {
            const auto byte = static_cast<unsigned char>(rest.front());
            rest.remove_prefix(1);
            value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) {
                break;
            }
        }
        return value;
    }

    std::int64_t signed_number() {
        const std::uint64_t bits = number();
        return static_cast<std::int64_t>((bits & 1) != 0 ? ~(bits >> 1) : bits >> 1);
    }

    std::string_view text() {
        const auto size = static_cast<std::size_t>(number());
        const std::string_view text = rest.substr(0, size);
        rest.remove_prefix(text.size());
        return text;
    }
};

// The issue's own texts and its fields, with the cursor left at the sprints.
struct Unpacked {
    std::string_view idReadable;
    std::string_view summary;
    std::string_view description;
    std::vector<ListedField> fields;
    Cursor sprints;
};

Unpacked unpack(std::string_view packed) {
    Unpacked out;
    Cursor cursor{packed};
    out.idReadable = cursor.text();
    out.summary = cursor.text();
    out.description = cursor.text();
    const std::uint64_t count = cursor.number();
    out.fields.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        ListedField field;
        field.name = cursor.text();
        field.display = cursor.text();
        field.value = cursor.text();
        out.fields.push_back(field);
    }
    out.sprints = cursor;
    return out;
}

void append_sprints(std::string& out, std::span<const Sprint> sprints) {
    append_number(out, sprints.size());
    for (const Sprint& sprint : sprints) {
        append_text(out, sprint.id);
        append_text(out, sprint.name);
        append_number(out, (sprint.isCurrent ? k_is_current : 0) | (sprint.archived ? k_archived : 0));
        append_signed(out, sprint.start);
        append_signed(out, sprint.finish);
    }
}

// The packed form of the own texts and `fields`, followed by `sprints` as
// already packed.
std::string pack(const Unpacked& issue, std::string_view packed_sprints) {
    std::string out;
    append_text(out, issue.idReadable);
    append_text(out, issue.summary);
    append_text(out, issue.description);
    append_number(out, issue.fields.size());
    for (const ListedField& field : issue.fields) {
        append_text(out, field.name);
        append_text(out, field.display);
        append_text(out, field.value);
    }
    out.append(packed_sprints);
    // Exactly as long as needed: thousands of these are held at once.
    out.shrink_to_fit();
    return out;
}

}  // namespace

ParseResult<ListedIssue> ListedIssue::deserialize(Reader& reader) {
    // One full issue at a time, dropped as soon as it is packed.
    auto issue = Issue::deserialize(reader);
    if (!issue) {
        return std::unexpected(std::move(issue).error());
    }
    return listed_issue(*issue);
}

std::string_view ListedIssue::idReadable() const { return Cursor{packed}.text(); }

std::string_view ListedIssue::summary() const {
    Cursor cursor{packed};
    cursor.text();
    return cursor.text();
}

std::string_view ListedIssue::description() const {
    Cursor cursor{packed};
    cursor.text();
    cursor.text();
    return cursor.text();
}

std::vector<ListedField> ListedIssue::fields() const { return unpack(packed).fields; }

std::optional<std::string_view> ListedIssue::display_of(std::string_view name) const {
    for (const ListedField& field : unpack(packed).fields) {
        if (field.name == name) {
            return field.display;
        }
    }
    return std::nullopt;
}

std::vector<Sprint> ListedIssue::sprints() const {
    Cursor cursor = unpack(packed).sprints;
    const std::uint64_t count = cursor.number();
    std::vector<Sprint> sprints;
    sprints.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        Sprint sprint;
        sprint.id = cursor.text();
        sprint.name = cursor.text();
        const std::uint64_t flags = cursor.number();
        sprint.isCurrent = (flags & k_is_current) != 0;
        sprint.archived = (flags & k_archived) != 0;
        sprint.start = cursor.signed_number();
        sprint.finish = cursor.signed_number();
        sprints.push_back(std::move(sprint));
    }
    return sprints;
}

std::string ListedIssue::sprint_names(std::string_view separator) const {
    std::string names;
    std::string_view between;
    for (const Sprint& sprint : sprints()) {
        names += between;
        names += sprint.name;
        between = separator;
    }
    return names;
}

std::size_t ListedIssue::sprint_count() const {
    Cursor cursor = unpack(packed).sprints;
    return static_cast<std::size_t>(cursor.number());
}

ListedIssue listed_issue(const Issue& issue) {
    std::vector<std::string> displays;
    std::vector<std::string> values;
    displays.reserve(issue.customFields.size());
    values.reserve(issue.customFields.size());
    Unpacked unpacked{issue.idReadable, issue.summary, issue.description, {}, {}};
    for (const CustomField& field : issue.customFields) {
        displays.push_back(ov::output::custom_field_value_presentation(field));
        values.push_back(support::json::compact(field.value));
    }
    for (std::size_t i = 0; i < issue.customFields.size(); ++i) {
        unpacked.fields.push_back(ListedField{issue.customFields[i].name, displays[i], values[i]});
    }
    std::string sprints;
    append_sprints(sprints, issue.sprints);
    return ListedIssue{pack(unpacked, sprints)};
}

Issue to_issue(const ListedIssue& issue) {
    const Unpacked unpacked = unpack(issue.packed);
    Issue full;
    full.idReadable = unpacked.idReadable;
    full.summary = unpacked.summary;
    full.description = unpacked.description;
    for (const ListedField& field : unpacked.fields) {
        CustomField custom{std::string(field.name), nullptr};
        if (!field.value.empty()) {
            // Written by support::json::compact, so it reads back as the same value.
            if (auto value = support::json::parse<nlohmann::ordered_json>(field.value)) {
                custom.value = std::move(*value);
            }
        }
        full.customFields.push_back(std::move(custom));
    }
    full.sprints = issue.sprints();
    return full;
}

void set_sprints(ListedIssue& issue, const std::vector<Sprint>& sprints) {
    std::string packed_sprints;
    append_sprints(packed_sprints, sprints);
    issue.packed = pack(unpack(issue.packed), packed_sprints);
}

void drop_values(ListedIssue& issue) {
    Unpacked unpacked = unpack(issue.packed);
    for (ListedField& field : unpacked.fields) {
        field.value = {};
    }
    issue.packed = pack(unpacked, unpacked.sprints.rest);
}

}  // namespace ov::models
