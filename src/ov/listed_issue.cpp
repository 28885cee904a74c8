#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ov/issue_models.hpp>
#include <ov/listed_issue.hpp>
#include <support/json/record.hpp>

namespace ov::models {
namespace {

// The layout of ListedIssue::data_, every number in the machine's own byte
// order and read with memcpy (the block has no alignment to rely on):
//   field count, sprint count                 two Count
//   the end of every text                     one Count each, from the
//                                             start of the texts
//   start, finish and flags of every sprint   k_sprint_bytes each
//   the texts one after the other: idReadable, summary, description; per
//   field its name, display and value (empty when not kept); per sprint its
//   id and name
// Every accessor reads a fixed place: nothing is walked to find a text.
using Count = std::uint32_t;
using Time = std::int64_t;

constexpr std::size_t k_header_bytes = 2 * sizeof(Count);
constexpr std::size_t k_sprint_bytes = 2 * sizeof(Time) + 1;
constexpr std::size_t k_own_texts = 3;
constexpr std::size_t k_texts_per_field = 3;
constexpr std::size_t k_texts_per_sprint = 2;
constexpr unsigned char k_is_current = 1;
constexpr unsigned char k_archived = 2;

template <class T>
T load(const char* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <class T>
void store(char* at, T value) {
    std::memcpy(at, &value, sizeof value);
}

std::size_t text_count(std::size_t fields, std::size_t sprints) {
    return k_own_texts + k_texts_per_field * fields + k_texts_per_sprint * sprints;
}

std::size_t sprints_offset(std::size_t fields, std::size_t sprints) {
    return k_header_bytes + sizeof(Count) * text_count(fields, sprints);
}

std::size_t texts_offset(std::size_t fields, std::size_t sprints) {
    return sprints_offset(fields, sprints) + k_sprint_bytes * sprints;
}

std::size_t field_text(std::size_t field) { return k_own_texts + k_texts_per_field * field; }

std::size_t sprint_text(std::size_t fields, std::size_t sprint) {
    return field_text(fields) + k_texts_per_sprint * sprint;
}

// `element(0)` … `element(count - 1)` in a vector.
template <class Element>
auto each_of(std::size_t count, Element element) {
    std::vector<decltype(element(std::size_t{0}))> all;
    all.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        all.push_back(element(i));
    }
    return all;
}

}  // namespace

ListedIssue::ListedIssue(std::string_view idReadable, std::string_view summary, std::string_view description,
                         std::span<const ListedField> fields, std::span<const Sprint> sprints) {
    std::vector<std::string_view> texts = {idReadable, summary, description};
    texts.reserve(text_count(fields.size(), sprints.size()));
    for (const ListedField& field : fields) {
        texts.push_back(field.name);
        texts.push_back(field.display);
        texts.push_back(field.value.value_or(std::string_view()));
    }
    for (const Sprint& sprint : sprints) {
        texts.push_back(sprint.id);
        texts.push_back(sprint.name);
    }
    std::size_t text_bytes = 0;
    for (const std::string_view text : texts) {
        text_bytes += text.size();
    }
    // The texts come from the search's answer and the sprint look-up's, each
    // held to 64 MiB by the client (k_max_body_bytes): every offset fits a Count.
    const std::size_t texts_at = texts_offset(fields.size(), sprints.size());
    data_ = std::make_unique_for_overwrite<char[]>(texts_at + text_bytes);
    char* const data = data_.get();
    store(data, static_cast<Count>(fields.size()));
    store(data + sizeof(Count), static_cast<Count>(sprints.size()));
    std::size_t end = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // An empty view may have no data at all, which memcpy must not be given.
        std::copy_n(texts[i].data(), texts[i].size(), data + texts_at + end);
        end += texts[i].size();
        store(data + k_header_bytes + sizeof(Count) * i, static_cast<Count>(end));
    }
    char* numbers = data + sprints_offset(fields.size(), sprints.size());
    for (const Sprint& sprint : sprints) {
        store(numbers, Time{sprint.start});
        store(numbers + sizeof(Time), Time{sprint.finish});
        const auto flags = static_cast<unsigned char>((sprint.isCurrent ? k_is_current : 0) |
                                                      (sprint.archived ? k_archived : 0));
        store(numbers + 2 * sizeof(Time), flags);
        numbers += k_sprint_bytes;
    }
}

std::size_t ListedIssue::field_count() const { return data_ ? load<Count>(data_.get()) : 0; }

std::size_t ListedIssue::sprint_count() const { return data_ ? load<Count>(data_.get() + sizeof(Count)) : 0; }

std::string_view ListedIssue::text(std::size_t index) const {
    if (!data_) {
        return {};
    }
    const char* const ends = data_.get() + k_header_bytes;
    const std::size_t begin = index == 0 ? 0 : load<Count>(ends + sizeof(Count) * (index - 1));
    const std::size_t end = load<Count>(ends + sizeof(Count) * index);
    const char* const texts = data_.get() + texts_offset(field_count(), sprint_count());
    return {texts + begin, end - begin};
}

std::string_view ListedIssue::idReadable() const { return text(0); }

std::string_view ListedIssue::summary() const { return text(1); }

std::string_view ListedIssue::description() const { return text(2); }

ListedField ListedIssue::field(std::size_t index) const {
    const std::size_t first = field_text(index);
    const std::string_view value = text(first + 2);
    return {text(first), text(first + 1),
            value.empty() ? std::nullopt : std::optional<std::string_view>(value)};
}

std::vector<ListedField> ListedIssue::fields() const {
    return each_of(field_count(), [this](std::size_t i) { return field(i); });
}

std::optional<std::string_view> ListedIssue::display_of(std::string_view name) const {
    const std::size_t count = field_count();
    for (std::size_t i = 0; i < count; ++i) {
        if (text(field_text(i)) == name) {
            return text(field_text(i) + 1);
        }
    }
    return std::nullopt;
}

Sprint ListedIssue::sprint(std::size_t index) const {
    const std::size_t fields = field_count();
    const std::size_t first = sprint_text(fields, index);
    const char* const numbers = data_.get() + sprints_offset(fields, sprint_count()) + k_sprint_bytes * index;
    const auto flags = load<unsigned char>(numbers + 2 * sizeof(Time));
    return Sprint{.id = std::string(text(first)),
                  .name = std::string(text(first + 1)),
                  .isCurrent = (flags & k_is_current) != 0,
                  .start = load<Time>(numbers),
                  .finish = load<Time>(numbers + sizeof(Time)),
                  .archived = (flags & k_archived) != 0};
}

std::vector<Sprint> ListedIssue::sprints() const {
    return each_of(sprint_count(), [this](std::size_t i) { return sprint(i); });
}

std::string ListedIssue::sprint_names(std::string_view separator) const {
    const std::size_t fields = field_count();
    const std::size_t count = sprint_count();
    std::string names;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            names += separator;
        }
        names += text(sprint_text(fields, i) + 1);
    }
    return names;
}

ListedIssue with_sprints(const ListedIssue& issue, std::span<const Sprint> sprints) {
    return ListedIssue(issue.idReadable(), issue.summary(), issue.description(), issue.fields(), sprints);
}

Issue to_issue(const ListedIssue& issue) {
    Issue full;
    full.idReadable = issue.idReadable();
    full.summary = issue.summary();
    full.description = issue.description();
    full.customFields.reserve(issue.field_count());
    for (const ListedField& field : issue.fields()) {
        CustomField custom{std::string(field.name), nullptr};
        if (field.value) {
            // Written by support::json::compact, so it reads back as the same value.
            if (auto value = support::json::parse<nlohmann::ordered_json>(*field.value)) {
                custom.value = std::move(*value);
            }
        }
        full.customFields.push_back(std::move(custom));
    }
    full.sprints = issue.sprints();
    return full;
}

}  // namespace ov::models
