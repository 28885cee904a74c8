#pragma once

// The reply of the token check of `auth login`.

#include <optional>
#include <string>
#include <support/json/reader.hpp>

namespace commands::auth::login {

struct Me {
    std::string login{};
    // Absent when the key is missing or null.
    std::optional<std::string> fullName{};

    static support::json::ParseResult<Me> deserialize(support::json::Reader& reader);
    bool operator==(const Me&) const = default;
};

}  // namespace commands::auth::login
