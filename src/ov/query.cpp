#include <ov/query.hpp>

#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <support/unicode.hpp>

namespace ov::query {
namespace {

bool has_text(const std::optional<std::string_view>& value) { return value && !value->empty(); }

// The search grammar reads a value up to the first white space unless it is
// in braces: "Type: Usability Problem" would look for the type "Usability".
std::string type_part(std::string_view issue_type) {
    if (issue_type.find_first_of(" \t\n\v\f\r") == std::string_view::npos) {
        return "Type: " + std::string(issue_type);
    }
    return "Type: {" + std::string(issue_type) + "}";
}

std::string assignee_part(std::optional<std::string_view> assignee) {
    if (!has_text(assignee) || *assignee == "me") {
        return "for:me";
    }
    if (*assignee == "unassigned") {
        return "assignee: unassigned";
    }
    return "for: " + std::string(*assignee);
}

}  // namespace

support::Result<std::string> build_query(std::optional<std::string_view> sprint,
                                         std::optional<std::string_view> assignee,
                                         std::optional<std::string_view> issue_type,
                                         std::optional<std::string_view> board, bool include_resolved) {
    std::vector<std::string> parts;
    if (!include_resolved) {
        parts.emplace_back("#Unresolved");
    }
    parts.push_back(assignee_part(assignee));
    if (has_text(issue_type)) {
        parts.push_back(type_part(*issue_type));
    }
    if (has_text(sprint)) {
        const std::string_view board_name = support::unicode::trim(board.value_or(std::string_view{}));
        if (board_name.empty()) {
            return std::unexpected(support::make_error(std::string(k_sprint_requires_board)));
        }
        parts.push_back("Board " + std::string(board_name) + ": {" + std::string(*sprint) + "}");
    }

    return fmt::format("{}", fmt::join(parts, " "));
}

std::string go_quote(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    for (char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string build_apply_sprint_command(std::string_view board, std::string_view sprint) {
    return "Board " + go_quote(board) + " " + go_quote(sprint);
}

}  // namespace ov::query
