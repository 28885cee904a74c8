#include <commands/board.hpp>
#include <commands/context.hpp>
#include <commands/render.hpp>
#include <ov/api.hpp>
#include <support/output.hpp>
#include <support/table.hpp>

namespace commands::board {

support::Status run(const cli::BoardListArgs& args, const ::config::Config& config) {
    OV_TRY_ASSIGN(const auto client, client_from_cfg(config));
    OV_TRY_ASSIGN(const auto boards,
                  support::with_context(ov::api::list_agile_boards(client), "fetch agile boards"));
    if (args.json) {
        print_records_json(boards);
        return {};
    }
    render_boards_table(boards);
    return {};
}

void render_boards_table(const std::vector<ov::models::AgileBoard>& boards) {
    support::table::Table table{{"BOARD NAME", "ID"}, {}};
    for (const ov::models::AgileBoard& board : boards) {
        table.rows.push_back({board.name, board.id});
    }
    support::output::print_table(table);
}

}  // namespace commands::board
