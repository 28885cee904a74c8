#include <fmt/format.h>

#include <commands/context.hpp>
#include <commands/render.hpp>
#include <commands/sprint.hpp>
#include <ov/api.hpp>
#include <ov/sprint_resolution.hpp>
#include <support/output.hpp>
#include <support/unicode.hpp>

namespace commands::sprint {

namespace {

struct BoardSprints {
    std::string board;
    std::vector<ov::models::Sprint> sprints;
};

// The sprints of the board chosen by `--board` or the configuration. The
// client comes first, so a configuration without url or token is reported
// before a missing board.
support::Result<BoardSprints> board_sprints(const ::config::Config& config,
                                            const std::optional<std::string>& board_option) {
    OV_TRY_ASSIGN(const auto client, client_from_cfg(config));
    OV_TRY_ASSIGN(std::string board, resolve_board(config, board_option));
    OV_TRY_ASSIGN(auto sprints, support::with_context(ov::api::list_sprints(client, board), "list sprints"));
    return BoardSprints{std::move(board), std::move(sprints)};
}

}  // namespace

support::Result<std::string> resolve_board(const ::config::Config& config,
                                           const std::optional<std::string>& board) {
    if (board && !support::unicode::trim(*board).empty()) {
        return *board;
    }
    if (!config.board_name.empty()) {
        return config.board_name;
    }
    return std::unexpected(
        support::make_error("no board specified: pass --board <name> or set `config set board <name>`"));
}

support::Status run(const cli::SprintListArgs& args, const ::config::Config& config) {
    OV_TRY_ASSIGN(const auto found, board_sprints(config, args.board));
    if (args.json) {
        print_records_json(found.sprints);
        return {};
    }
    render_sprint_list(found.board, found.sprints);
    return {};
}

support::Status run(const cli::SprintCurrentArgs& args, const ::config::Config& config) {
    OV_TRY_ASSIGN(const auto found, board_sprints(config, args.board));
    const std::string& board = found.board;
    const ov::models::Sprint* sprint = ov::sprint_resolution::determine_current_sprint_now(found.sprints);
    if (args.json) {
        support::output::println_raw(sprint ? ov::models::to_json_text(*sprint) : "null");
        return {};
    }
    if (sprint) {
        support::output::println(fmt::format("Current sprint for board '{}': {}", board, sprint->name));
    } else {
        support::output::println(fmt::format("No sprints found for board '{}'.", board));
    }
    return {};
}

void render_sprint_list(std::string_view board, const std::vector<ov::models::Sprint>& sprints) {
    std::string text = fmt::format("Sprints in board '{}':\n", board);
    for (const ov::models::Sprint& sprint : sprints) {
        text += sprint.isCurrent ? fmt::format("* {} [current]\n", sprint.name)
                                 : fmt::format("  {}\n", sprint.name);
    }
    support::output::print(text);
}

}  // namespace commands::sprint
