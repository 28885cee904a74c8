#pragma once

// Writing a value of any kind the field tables know (text, i64, boolean, an
// untyped value, a std::vector or std::optional of those, a record) through
// the streaming writer; the reading side is support/json/record.hpp.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <support/json/writer.hpp>
#include <type_traits>
#include <vector>

namespace support::json {

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

}  // namespace detail

// Write one value of type T (the kinds `read` knows; records through their
// `serialize(Writer&)`).
template <class T>
void write(Writer& writer, const T& value) {
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) {
        writer.string(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        writer.boolean(value);
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        writer.integer(value);
    } else if constexpr (std::is_same_v<T, nlohmann::ordered_json>) {
        writer.value(value);
    } else if constexpr (detail::IsVector<T>::value) {
        writer.begin_array();
        for (const auto& element : value) {
            support::json::write(writer, element);
        }
        writer.end_array();
    } else if constexpr (detail::IsOptional<T>::value) {
        if (value) {
            support::json::write(writer, *value);
        } else {
            writer.null();
        }
    } else {
        value.serialize(writer);
    }
}

}  // namespace support::json
