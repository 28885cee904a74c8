#pragma once

// Field tables: one declarative table per record (key, member, rules)
// drives reading the record from JSON text or from an untyped value,
// writing it, and building its untyped value form. This brings in the whole
// JSON library: it is for the files that define records and read them
// (support/json/write.hpp where values are only written).

#include <array>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <support/json/error.hpp>
#include <support/json/reader.hpp>
#include <support/json/write.hpp>
#include <support/json/writer.hpp>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace support::json {

// Rules of one field; combine with `|`.
enum class Rule : unsigned {
    none = 0,
    // A missing key fails the read with "missing field `{key}`"; otherwise
    // the member keeps its default.
    required = 1,
    // A text field that reads JSON null as empty text (otherwise null is an
    // invalid type). Optional members always read null as absent and
    // untyped values always store it.
    null_as_empty = 2,
    // A list left out of the written form when it is empty.
    omit_when_empty = 4,
};

constexpr Rule operator|(Rule a, Rule b) {
    return static_cast<Rule>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool has(Rule set, Rule rule) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(rule)) != 0;
}

template <class Record, class Member>
struct Field {
    std::string_view key;
    Member Record::*member;
    Rule rules = Rule::none;
};

template <class Record, class Member>
constexpr Field<Record, Member> field(std::string_view key, Member Record::*member, Rule rules = Rule::none) {
    return {key, member, rules};
}

// A record's fields in their written (and array-form) order; `name` gives
// the texts "struct {name}" and "struct {name} with {n} elements".
template <class Record, class... Members>
struct RecordTable {
    std::string_view name;
    std::tuple<Field<Record, Members>...> fields;

    static constexpr std::size_t size = sizeof...(Members);
};

template <class Record, class... Members>
constexpr RecordTable<Record, Members...> record(std::string_view name, Field<Record, Members>... fields) {
    return {name, {fields...}};
}

namespace detail {

std::string struct_text(std::string_view name);
std::string element_count_text(std::string_view name, std::size_t count);

}  // namespace detail

// Read one value of type T from `reader`: text, i64, boolean, an untyped
// value, a std::vector or std::optional of those, or a record with a static
// `deserialize(Reader&)`.
template <class T>
ParseResult<T> read(Reader& reader) {
    if constexpr (std::is_same_v<T, std::string>) {
        return reader.read_string();
    } else if constexpr (std::is_same_v<T, bool>) {
        return reader.read_bool();
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return reader.read_i64();
    } else if constexpr (std::is_same_v<T, nlohmann::ordered_json>) {
        return reader.read_value();
    } else if constexpr (detail::IsVector<T>::value) {
        OV_TRY(reader.begin_array("a sequence"));
        T list;
        while (true) {
            OV_TRY_ASSIGN(auto more, reader.next_element());
            if (!more) {
                return list;
            }
            OV_TRY_ASSIGN(auto element, support::json::read<typename T::value_type>(reader));
            list.push_back(std::move(element));
        }
    } else if constexpr (detail::IsOptional<T>::value) {
        OV_TRY_ASSIGN(auto null, reader.take_null());
        if (null) {
            return T{};
        }
        OV_TRY_ASSIGN(auto inner, support::json::read<typename T::value_type>(reader));
        return T{std::move(inner)};
    } else {
        return T::deserialize(reader);
    }
}

// Read one whole JSON text as T; only whitespace may follow the value.
template <class T>
ParseResult<T> parse(std::string_view text) {
    Reader reader(text);
    auto value = support::json::read<T>(reader);
    if (!value) {
        return value;
    }
    OV_TRY(reader.finish());
    return value;
}

namespace detail {

template <class Record, class Member>
ParseResult<void> read_field(Reader& reader, Record& record, const Field<Record, Member>& field) {
    if constexpr (std::is_same_v<Member, std::string>) {
        if (has(field.rules, Rule::null_as_empty)) {
            OV_TRY_ASSIGN(auto null, reader.take_null());
            if (null) {
                (record.*field.member).clear();
                return {};
            }
        }
    }
    OV_TRY_ASSIGN(auto value, support::json::read<Member>(reader));
    record.*field.member = std::move(value);
    return {};
}

// Fields in table order; `visit(field, index)` returns false to stop.
template <class Table, class Visit>
void for_each_field(const Table& table, Visit&& visit) {
    std::apply(
        [&](const auto&... fields) {
            std::size_t index = 0;
            (void)((visit(fields, index++)) && ...);
        },
        table.fields);
}

}  // namespace detail

// Read a record by its table: a JSON object (members in any order, unknown
// keys skipped but validated, repeated field keys rejected, missing required
// fields reported in table order) or a JSON array of the field values in
// table order.
template <class Record, class... Members>
ParseResult<Record> read_record(Reader& reader, const RecordTable<Record, Members...>& table) {
    constexpr std::size_t count = sizeof...(Members);
    OV_TRY_ASSIGN(auto kind, reader.peek_kind());
    Record record{};
    std::optional<ParseError> failure;
    if (kind == Kind::object) {
        OV_TRY(reader.begin_object());
        std::array<bool, count> seen{};
        while (true) {
            OV_TRY_ASSIGN(auto key, reader.next_key());
            if (!key) {
                break;
            }
            bool matched = false;
            detail::for_each_field(table, [&](const auto& field, std::size_t index) {
                if (field.key != *key) {
                    return true;
                }
                matched = true;
                if (seen[index]) {
                    failure = reader.error_here(duplicate_field_message(field.key));
                    return false;
                }
                seen[index] = true;
                if (auto colon = reader.member_colon(); !colon) {
                    failure = std::move(colon).error();
                } else if (auto read = detail::read_field(reader, record, field); !read) {
                    failure = std::move(read).error();
                }
                return false;
            });
            if (!matched) {
                OV_TRY(reader.member_colon());
                OV_TRY(reader.skip_value());
            }
            if (failure) {
                return std::unexpected(std::move(*failure));
            }
        }
        detail::for_each_field(table, [&](const auto& field, std::size_t index) {
            if (has(field.rules, Rule::required) && !seen[index]) {
                failure = reader.error_here(missing_field_message(field.key));
                return false;
            }
            return true;
        });
    } else if (kind == Kind::array) {
        OV_TRY(reader.begin_array());
        bool ended = false;
        std::size_t present = 0;
        detail::for_each_field(table, [&](const auto& field, std::size_t) {
            if (!ended) {
                auto more = reader.next_element();
                if (!more) {
                    failure = std::move(more).error();
                    return false;
                }
                ended = !*more;
            }
            if (ended) {
                if (has(field.rules, Rule::required)) {
                    failure = reader.error_here(
                        invalid_length_message(present, detail::element_count_text(table.name, count)));
                    return false;
                }
                return true;
            }
            if (auto read = detail::read_field(reader, record, field); !read) {
                failure = std::move(read).error();
                return false;
            }
            ++present;
            return true;
        });
        if (!failure && !ended) {
            auto more = reader.next_element();
            if (!more) {
                failure = std::move(more).error();
            } else if (*more) {
                failure = reader.error_at_next("trailing characters");
            }
        }
    } else {
        failure = reader.invalid_type(detail::struct_text(table.name));
    }
    if (failure) {
        return std::unexpected(std::move(*failure));
    }
    return record;
}

// Write a record by its table as one object at the writer's depth.
template <class Record, class... Members>
void write_record(Writer& writer, const Record& record, const RecordTable<Record, Members...>& table) {
    writer.begin_object();
    detail::for_each_field(table, [&](const auto& field, std::size_t) {
        const auto& member = record.*field.member;
        if constexpr (detail::IsVector<std::remove_cvref_t<decltype(member)>>::value) {
            if (has(field.rules, Rule::omit_when_empty) && member.empty()) {
                return true;
            }
        }
        writer.key(field.key);
        support::json::write(writer, member);
        return true;
    });
    writer.end_object();
}

// The untyped value of one member (records through a `to_json_value`
// overload found by argument-dependent lookup).
template <class T>
nlohmann::ordered_json to_value(const T& value) {
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool> ||
                  std::is_same_v<T, std::int64_t> || std::is_same_v<T, nlohmann::ordered_json>) {
        return nlohmann::ordered_json(value);
    } else if constexpr (detail::IsVector<T>::value) {
        auto array = nlohmann::ordered_json::array();
        for (const auto& element : value) {
            array.push_back(to_value(element));
        }
        return array;
    } else if constexpr (detail::IsOptional<T>::value) {
        return value ? to_value(*value) : nlohmann::ordered_json(nullptr);
    } else {
        return to_json_value(value);
    }
}

// A record as an untyped object with the keys, order and values of its
// written form.
template <class Record, class... Members>
nlohmann::ordered_json record_value(const Record& record, const RecordTable<Record, Members...>& table) {
    auto object = nlohmann::ordered_json::object();
    detail::for_each_field(table, [&](const auto& field, std::size_t) {
        const auto& member = record.*field.member;
        if constexpr (detail::IsVector<std::remove_cvref_t<decltype(member)>>::value) {
            if (has(field.rules, Rule::omit_when_empty) && member.empty()) {
                return true;
            }
        }
        object[std::string(field.key)] = to_value(member);
        return true;
    });
    return object;
}

namespace detail {

// Member readers for already parsed values; errors carry no position.
ParseResult<std::string> string_from_value(const nlohmann::ordered_json& value, bool null_as_empty);
ParseResult<bool> bool_from_value(const nlohmann::ordered_json& value);
ParseResult<std::int64_t> i64_from_value(const nlohmann::ordered_json& value);
ParseError value_error(std::string message);

template <class Record, class Member>
ParseResult<void> field_from_value(const nlohmann::ordered_json& value, Record& record,
                                   const Field<Record, Member>& field) {
    // Read in place rather than moved into a temporary: GCC 12 takes the
    // moved std::expected<bool> for uninitialised once inlined.
    auto member = [&]() -> ParseResult<Member> {
        if constexpr (std::is_same_v<Member, std::string>) {
            return string_from_value(value, has(field.rules, Rule::null_as_empty));
        } else if constexpr (std::is_same_v<Member, bool>) {
            return bool_from_value(value);
        } else if constexpr (std::is_same_v<Member, std::int64_t>) {
            return i64_from_value(value);
        } else if constexpr (std::is_same_v<Member, nlohmann::ordered_json>) {
            return value;
        } else {
            static_assert(sizeof(Member) == 0, "only scalar and untyped fields are read from values");
        }
    }();
    if (!member) {
        return std::unexpected(std::move(member).error());
    }
    record.*field.member = std::move(*member);
    return {};
}

}  // namespace detail

// Read a record by its table from an already parsed value: an object by its
// members (other members ignored) or an array in the array form. Errors
// carry no position.
template <class Record, class... Members>
ParseResult<Record> record_from_value(const nlohmann::ordered_json& value,
                                      const RecordTable<Record, Members...>& table) {
    constexpr std::size_t count = sizeof...(Members);
    Record record{};
    std::optional<ParseError> failure;
    if (value.is_object()) {
        std::array<bool, count> seen{};
        for (const auto& [key, member] : value.items()) {
            detail::for_each_field(table, [&](const auto& field, std::size_t index) {
                if (field.key != key) {
                    return true;
                }
                seen[index] = true;
                if (auto read = detail::field_from_value(member, record, field); !read) {
                    failure = std::move(read).error();
                }
                return false;
            });
            if (failure) {
                return std::unexpected(std::move(*failure));
            }
        }
        detail::for_each_field(table, [&](const auto& field, std::size_t index) {
            if (has(field.rules, Rule::required) && !seen[index]) {
                failure = detail::value_error(missing_field_message(field.key));
                return false;
            }
            return true;
        });
    } else if (value.is_array()) {
        detail::for_each_field(table, [&](const auto& field, std::size_t index) {
            if (index >= value.size()) {
                if (has(field.rules, Rule::required)) {
                    failure = detail::value_error(
                        invalid_length_message(value.size(), detail::element_count_text(table.name, count)));
                    return false;
                }
                return true;
            }
            if (auto read = detail::field_from_value(value[index], record, field); !read) {
                failure = std::move(read).error();
                return false;
            }
            return true;
        });
        if (!failure && value.size() > count) {
            failure = detail::value_error(invalid_length_message(value.size(), "fewer elements in array"));
        }
    } else {
        failure = detail::value_error(invalid_type_message(describe(value), detail::struct_text(table.name)));
    }
    if (failure) {
        return std::unexpected(std::move(*failure));
    }
    return record;
}

}  // namespace support::json
