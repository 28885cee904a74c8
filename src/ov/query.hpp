#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <support/error.hpp>

namespace ov::query {

// The failure of `build_query` when a sprint is asked for without a board.
inline constexpr std::string_view k_sprint_requires_board =
    "sprint filter requires a board: run `ov config set board <name>`";

// Return the tracker search text for the `list` filters: "#Unresolved" unless
// `include_resolved`, one assignee part, then the type (in braces when it
// holds white space) and the board's sprint when given. Fails with `k_sprint_requires_board` when a non-empty
// sprint comes with an absent or blank board.
support::Result<std::string> build_query(std::optional<std::string_view> sprint,
                                         std::optional<std::string_view> assignee,
                                         std::optional<std::string_view> issue_type,
                                         std::optional<std::string_view> board, bool include_resolved);

// Return `text` as a double-quoted literal of the tracker's command language:
// only '"' and '\' are escaped, with a backslash.
std::string go_quote(std::string_view text);

// Return the tracker command that puts issues into `sprint` of `board`, both
// quoted with `go_quote` and used as given.
std::string build_apply_sprint_command(std::string_view board, std::string_view sprint);

}  // namespace ov::query
